#pragma once
// The file index of an install script: every text-XML data file below the official data folder
// with the file names it references, so that moving a file does not mean reading every data
// file again for every move.
#include "components/Anzeigen.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace kiro {

class TKiroXMLKnoten;

// The referenced names of one file: sorted, each name once, letter case ignored.
class TVerknuepfte {
 public:
  // Adds Name unless it is there already; false when it was.
  bool Hinzufuegen(const QString& Name);
  // Index of Name (bisection), or -1.
  qsizetype Suchen(const QString& Name) const;
  void Loeschen(qsizetype Index) { FNamen.removeAt(Index); }
  qsizetype size() const { return FNamen.size(); }
  const QStringList& Namen() const { return FNamen; }

 private:
  QStringList FNamen;
};

// Why the walk did not enter a place of the data tree; the reference update names such a place
// in the script's view wherever it may hold a reference.
enum class TAuslassung : std::uint8_t {
  Keine,         // a data file the walk read
  Link,          // a symbolic link to a file, not followed
  OrdnerLink,    // a symbolic link to a folder, not followed
  FremderMount,  // a folder or file on another file system (a mount inside the data folder)
  Unlesbar,      // a folder that could not be read, or whose entries could not be looked at
};

// One indexed file, or one place the walk did not enter.
struct TDateilisteEintrag {
  QString DateinameAbsolut;  // path as the walk built it (folder, "/", name)
  TVerknuepfte Verknuepfte;  // every "Dateiname" value of the file, in the one comparison's form (NamensSchluessel)
  bool Ungewiss = false;     // not read, or read with loss: what it names is not known
  TAuslassung Ausgelassen = TAuslassung::Keine;
  // For a link: the path of what it leads to, where the index lists that under its own name.
  QString Ziel;
};

class TIndexListe {
 public:
  // Builds the index anew over DatenverzeichnisOffiziell. StBar (may be nullptr) shows the
  // file being indexed; pending events are handled once per file. An empty or root folder is
  // not walked, links to folders are not followed; the host's abort request skips every
  // further file.
  void Aufbauen(IStatusAnzeige* StBar);

  // For the move of VerknDateiname (relative to Datenverzeichnis, Windows form): appends to
  // Ergebnis, in index order, every indexed file below the folder of Datenverzeichnis + Basispfad
  // that references the old file, by its relative name or by its bare name, or whose names are
  // not known, and every place there the walk did not enter; Stellen (when given) gets each one's
  // position in Dateien. Each is listed once. The index itself is not changed: the update brings
  // an entry up to what it wrote (Erneuern), the move up to where it moved (Verschoben).
  void VerknuepfteSuchen(const QString& VerknDateiname, const QString& Basispfad, QStringList& Ergebnis,
                         QList<qsizetype>* Stellen = nullptr) const;

  // The path Pfad (any spelling: through a link, relative) as the index spells it, below the
  // folder it walked; empty when it lies elsewhere or its folder is not there.
  QString IndexPfad(const QString& Pfad) const;
  // A file or folder moved from Alt to Neu (both as IndexPfad gives them, either may be empty):
  // what the index held at Neu is gone, what it held at Alt and below is now at Neu, and a data
  // file that came into the walked folder is indexed.
  void Verschoben(const QString& Alt, const QString& Neu);
  // The file or folder at Pfad (as IndexPfad gives it) is gone, with everything below it.
  void Entfernt(const QString& Pfad);
  // The entry at Stelle now holds what the tree Basis names (the update has just written it).
  void Erneuern(qsizetype Stelle, const TKiroXMLKnoten& Basis);

  // Read by the script and its commands.
  QList<TDateilisteEintrag> Dateien;  // in the order of the walk
  bool Erstellt = false;              // Aufbauen has run; only then is the index consulted

 private:
  void VerzeichnisIndizieren(int OrdnerFd, const QString& Ordner, IStatusAnzeige* StBar);
  bool Enthalten(int DateiFd) const;

  // The walk's start: its real path (bytes), its path as the entries spell it, and its mount,
  // which no indexed file may leave.
  QByteArray FWurzel;
  QString FOrdner;
  std::optional<std::uint64_t> FMount;
  // Indexes the regular file Name of the open folder; Datei is its path as the index shows it.
  void DateiIndizieren(int OrdnerFd, const std::string& Name, const QString& Datei, IStatusAnzeige* StBar);
  // Records the link Name of the open folder, unless what it leads to is indexed by its own name.
  void LinkIndizieren(int OrdnerFd, const std::string& Name, const QString& Datei);
  // Records a place the walk did not enter.
  void Auslassen(const QString& Pfad, TAuslassung Grund);
  // Records Pfad as on another mount, unless a mount above it is recorded already.
  void FremdAuslassen(const QString& Pfad);

 public:
  // Adds every "Dateiname" value below Knoten to Eintrag's references.
  static void VerknuepfungenSammeln(const TKiroXMLKnoten& Knoten, TDateilisteEintrag& Eintrag);
};

// The folder the reference update searches for the base Name below Datenverzeichnis ("": the
// data folder itself), absolute. A base that is a link to a folder inside the data folder is
// searched as that folder, under its own name, so that the walk and the index look at the same
// files. nullopt for a refused name, or without a data folder; Zwillinge then names what an
// ambiguous name fits.
std::optional<QString> Suchordner(const QString& Name, QStringList* Zwillinge = nullptr);

}  // namespace kiro
