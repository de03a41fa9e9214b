// The file-information dialog as a keyboard user meets it: real keys pressed on the X server
// (XTEST) reach the dialog shown by exec() through the platform plugin, and the focus arrives
// by Tab from where the dialog opens.
#include "components/AutorabfrageForm.h"
#include "components/DateiInfoBearbeitung.h"
#include "components/DateiInfoForm.h"
#include "components/DialogAnzeigen.h"
#include "components/LabeledEditQV.h"
#include "components/StringGridQV.h"
#include "foundation/Einstellungen.h"
#include "foundation/KiroTypen.h"
#include "foundation/Meldung.h"
#include "foundation/Ordner.h"
#include "testsupport/Bildschirmleser.h"
#include "testsupport/EchteTasten.h"
#include "testsupport/TempOrdner.h"
#include "support/Tastenfolge.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kiro;
using kiro::test::TBildschirmleser;
using kiro::test::TEchteTasten;

namespace {

const QTemporaryDir Konfiguration;
const bool KonfigurationUmgeleitet = qputenv("XDG_CONFIG_HOME", QFile::encodeName(Konfiguration.path()));

// The dialog with a header that has an author, a date and two needed files; message boxes are
// recorded, dialogs really shown.
class Tastatur : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tasten.Hindernis().isEmpty()) GTEST_SKIP() << Tasten.Hindernis().toStdString();
    FEingerichtet = true;
    FVorher = {Datenverzeichnis, DatenverzeichnisOffiziell};
    FVorherEinstellungen = Einstellungen;
    Einstellungen = nullptr;
    Datenverzeichnis = Temp / "daten/";
    DatenverzeichnisOffiziell = Temp / "offiziell/";
    QDir().mkpath(Datenverzeichnis);
    FAlteBox = MeldungZeigenHookSetzen([this](const TMeldungsBox& b) {
      Meldungen << b.Text;
      return int(mrOk);
    });
    FAltesAnzeigen = DialogAnzeigenSetzen({});
    TAutor anna;
    anna.AutorID = 7;
    anna.Name = QStringLiteral("Anna");
    anna.Lizenz = Liz_Standard;
    Felder.Autoren = {anna};
    Felder.EinsatzAb = TDateTime::AusDatum(QDate(2024, 3, 1));
    Felder.Dateien = QStringList{"eins.ls3", "zwei.ls3"};
  }
  void TearDown() override {
    if (!FEingerichtet) return;
    Datenverzeichnis = FVorher[0];
    DatenverzeichnisOffiziell = FVorher[1];
    Einstellungen = FVorherEinstellungen;
    MeldungZeigenHookSetzen(FAlteBox);
    DialogAnzeigenSetzen(FAltesAnzeigen);
  }

  // Presses Taste Anzahl times, each after the focus has moved on from the last.
  bool Tabs(int Anzahl, QKeyCombination Taste, const QString& Ziel) {
    for (int i = 0; i < Anzahl; ++i) {
      const QWidget* vorher = QApplication::focusWidget();
      Tasten.Taste(Taste);
      TBildschirmleser::Warten([&] { return QApplication::focusWidget() != vorher; });
    }
    return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == Ziel;
  }
  static QDate Gespeichert(TFormDateiInfo& Dialog) {
    TDateiInfoFelder raus;
    Dialog.Auslesen(raus);
    return raus.EinsatzAb.AlsQDateTime().date();
  }

  TEchteTasten Tasten;
  test::TempOrdner Temp;
  QStringList Meldungen;
  TDateiInfoFelder Felder;

 private:
  bool FEingerichtet = false;
  QStringList FVorher;
  TEinstellungen* FVorherEinstellungen = nullptr;
  TMeldungZeigenHook FAlteBox;
  TDialogAnzeigen FAltesAnzeigen;
};

// From the dialog's first field, five Tabs reach "Einsetzbar ab".
constexpr int kTabsZumDatum = 5;

}  // namespace

// A date typed in the shown form, or without separators, is the date stored; one that does not
// exist is refused with its reason, and the old date stays.
TEST_F(Tastatur, ATypedDateIsStoredAsTyped) {
  const struct {
    const char* getippt;
    std::optional<QDate> gemeint;
  } faelle[] = {{"15.04.2025", QDate(2025, 4, 15)}, {"150425", QDate(2025, 4, 15)}, {"29.02.2023", std::nullopt}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.getippt);
    TFormDateiInfo d;
    d.Fuellen(Felder);
    Meldungen.clear();
    bool angekommen = false;
    test::TTastenfolge benutzer;
    benutzer.Dann("FormDateiInfo", [&](QDialog&) {
      angekommen = Tabs(kTabsZumDatum, Qt::Key_Tab, "DateTimePickerEinsatzAb");
      // The server delivers the keys in order: Return comes after the last character.
      Tasten.Tippen(QString::fromLatin1(f.getippt));
      Tasten.Taste(Qt::Key_Return);
      if (!f.gemeint) {
        TBildschirmleser::Warten([&] { return !Meldungen.isEmpty(); });
        Tasten.Taste(Qt::Key_Escape);
      }
    });
    benutzer.Starten();
    const int ergebnis = d.exec();
    TBildschirmleser::TastenAbwarten();
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    EXPECT_TRUE(angekommen);
    if (f.gemeint) {
      EXPECT_EQ(ergebnis, QDialog::Accepted);
      EXPECT_EQ(Gespeichert(d), *f.gemeint);
    } else {
      EXPECT_EQ(ergebnis, QDialog::Rejected);
      ASSERT_EQ(Meldungen.size(), 1);
      EXPECT_TRUE(Meldungen[0].startsWith("Einsetzbar ab: ")) << Meldungen[0].toStdString();
      EXPECT_EQ(Gespeichert(d), QDate(2024, 3, 1));
    }
  }
}

// F4, Alt+Down and Space open the calendar; Right and Down move a day and a week on; Return
// chooses the day and leaves the dialog open, and Return there stores it.
TEST_F(Tastatur, TheCalendarOpensAndChoosesByKeys) {
  for (const QKeyCombination oeffnen : {QKeyCombination(Qt::Key_F4), Qt::ALT | Qt::Key_Down, QKeyCombination(Qt::Key_Space)}) {
    SCOPED_TRACE(QKeySequence(oeffnen).toString().toStdString());
    TFormDateiInfo d;
    d.Fuellen(Felder);
    bool angekommen = false, offen = false, zu = false, dialogDa = false;
    test::TTastenfolge benutzer;
    benutzer.Dann("FormDateiInfo", [&](QDialog&) {
      angekommen = Tabs(kTabsZumDatum, Qt::Key_Tab, "DateTimePickerEinsatzAb");
      Tasten.Taste(oeffnen);
      QCalendarWidget* kalender = nullptr;
      offen = TBildschirmleser::Warten([&] {
        QWidget* p = QApplication::activePopupWidget();
        kalender = p ? p->findChild<QCalendarWidget*>() : nullptr;
        return kalender && kalender->isVisible() && QApplication::focusWidget() &&
               kalender->isAncestorOf(QApplication::focusWidget());
      });
      if (!offen) {
        Tasten.Taste(Qt::Key_Escape);
        return;
      }
      Tasten.Taste(Qt::Key_Right);
      Tasten.Taste(Qt::Key_Down);
      TBildschirmleser::Warten([&] { return kalender->selectedDate() == QDate(2024, 3, 9); });
      Tasten.Taste(Qt::Key_Return);
      zu = TBildschirmleser::Warten([&] { return !kalender->isVisible(); });
      dialogDa = d.isVisible();
      Tasten.Taste(Qt::Key_Return);
    });
    benutzer.Starten();
    const int ergebnis = d.exec();
    TBildschirmleser::TastenAbwarten();
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    EXPECT_TRUE(angekommen);
    ASSERT_TRUE(offen);
    EXPECT_TRUE(zu);
    EXPECT_TRUE(dialogDa);
    EXPECT_EQ(ergebnis, QDialog::Accepted);
    EXPECT_EQ(Gespeichert(d), QDate(2024, 3, 9));
  }
}

// Two Tabs reach the author list, where the first author is current: Return and F2 edit that
// author, Shift+F10 opens the list's menu and Insert adds an author.
TEST_F(Tastatur, TheAuthorListAnswersItsKeys) {
  const struct {
    const char* fall;
    QKeyCombination taste;
    QString erwartet;  // the author dialog's name field, or the menu's name
  } faelle[] = {{"Return", Qt::Key_Return, "Anna"},
                {"F2", Qt::Key_F2, "Anna"},
                {"Insert", Qt::Key_Insert, ""},
                {"Shift+F10", Qt::SHIFT | Qt::Key_F10, "SpTBXPopupMenuAutor"}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.fall);
    TFormDateiInfo d;
    d.Fuellen(Felder);
    bool angekommen = false;
    std::optional<QString> gesehen;
    test::TTastenfolge benutzer;
    const bool menue = f.taste.key() == Qt::Key_F10;
    benutzer.Dann("FormDateiInfo", [&](QDialog&) {
      angekommen = Tabs(2, Qt::Key_Tab, "ListBoxAutoren");
      Tasten.Taste(f.taste);
      if (!menue) return;
      TBildschirmleser::Warten([&] { return QApplication::activePopupWidget() != nullptr; });
      if (QWidget* m = QApplication::activePopupWidget()) gesehen = m->objectName();
      Tasten.Taste(Qt::Key_Escape);
      TBildschirmleser::Warten([&] { return QApplication::activePopupWidget() == nullptr; });
      Tasten.Taste(Qt::Key_Escape);
    });
    // A step for the same dialog would start while this one waits: the menu's step ends the
    // dialog itself.
    if (!menue) {
      benutzer.Dann("FormAutorabfrage", [&](QDialog& a) {
        gesehen = dynamic_cast<TFormAutorabfrage&>(a).LabeledEditQVAutor->text();
        Tasten.Taste(Qt::Key_Escape);
      });
      benutzer.Dann("FormDateiInfo", [&](QDialog&) { Tasten.Taste(Qt::Key_Escape); });
    }
    benutzer.Starten();
    d.exec();
    TBildschirmleser::TastenAbwarten();
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    EXPECT_TRUE(angekommen);
    ASSERT_TRUE(gesehen);
    EXPECT_EQ(gesehen->toStdString(), f.erwartet.toStdString());
  }
}

// Three Shift+Tabs from the first field reach the file grid: Shift+F10 opens its menu, Insert
// adds an empty row at the current one and Delete removes it again.
TEST_F(Tastatur, TheFileGridAnswersItsKeys) {
  TFormDateiInfo d;
  d.Fuellen(Felder);
  bool angekommen = false;
  QString menue;
  int zeilen = 0, nachEinfuegen = 0, nachLoeschen = 0, aktuell = 0;
  QStringList inhalt;
  test::TTastenfolge benutzer;
  benutzer.Dann("FormDateiInfo", [&](QDialog&) {
    angekommen = Tabs(3, Qt::SHIFT | Qt::Key_Backtab, "StringGridQVDateien");
    TStringGridQV* g = d.StringGridQVDateien;
    zeilen = g->RowCount();
    Tasten.Taste(Qt::SHIFT | Qt::Key_F10);
    TBildschirmleser::Warten([&] { return QApplication::activePopupWidget() != nullptr; });
    if (QWidget* m = QApplication::activePopupWidget()) menue = m->objectName();
    Tasten.Taste(Qt::Key_Escape);
    TBildschirmleser::Warten([&] { return QApplication::activePopupWidget() == nullptr; });
    Tasten.Taste(Qt::Key_Insert);
    TBildschirmleser::Warten([&] { return g->RowCount() != zeilen; });
    nachEinfuegen = g->RowCount();
    for (int i = 1; i < g->RowCount(); ++i) inhalt << g->Cells(0, i);
    aktuell = g->Row();
    Tasten.Taste(Qt::Key_Delete);
    TBildschirmleser::Warten([&] { return g->RowCount() != nachEinfuegen; });
    nachLoeschen = g->RowCount();
    Tasten.Taste(Qt::Key_Escape);
  });
  benutzer.Starten();
  d.exec();
  TBildschirmleser::TastenAbwarten();
  ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
  EXPECT_TRUE(angekommen);
  EXPECT_EQ(menue, "SpTBXPopupMenuDateien");
  EXPECT_EQ(nachEinfuegen, zeilen + 1);
  // The grid is reached at its first row: the new row takes that place and stays current.
  EXPECT_EQ(inhalt, (QStringList{"", "eins.ls3", "zwei.ls3"}));
  EXPECT_EQ(aktuell, 1);
  EXPECT_EQ(nachLoeschen, zeilen);
}
