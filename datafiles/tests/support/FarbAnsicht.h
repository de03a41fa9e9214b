#pragma once
// A log view that records each line with its colour, so tests can pin what the script
// commands write and in which colour.
#include "components/Anzeigen.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kiro::test {

// Records each line as "<colour letter>:<text>" (S plain, G grey, P teal, F error, ? current style).
struct TFarbAnsicht : IProtokollAnsicht {
  QStringList Zeilen;
  void Grundzustand() override {}
  void Fehler() override { Zeilen << QStringLiteral("<Fehler>"); }
  void NeuesThema() override {}
  void Eintrag(const QString& Text) override { Zeilen << QStringLiteral("?:") + Text; }
  void Eintrag(const QString& Text, TZeilenFarbe Farbe) override {
    static const char* const buchstabe[] = {"S", "G", "P", "F"};
    Zeilen << QString::fromLatin1(buchstabe[int(Farbe)]) + u':' + Text;
  }
};

// Records each text of the status bar. BeiText, when set, runs after each one: the run then
// stands at that file, its folder open, the file not yet read.
struct TStatusAnzeige : IStatusAnzeige {
  QStringList Texte;
  std::function<void()> BeiText;
  void SimpleTextSetzen(const QString& Text) override {
    Texte << Text;
    if (BeiText) BeiText();
  }
};

}  // namespace kiro::test
