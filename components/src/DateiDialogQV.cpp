/*
 * Qt file dialogs for opening and saving whose filter list is built from the program's file-type
 * table. Execute runs Filtersetzen and StartordnerWaehlen once, then Vorbereiten and the dialog in
 * a loop. If the user chooses a folder-link text file, its first line moves the dialog into that
 * folder and the dialog is shown again. FileTypeIndex is 1-based like the filter rows, and
 * FileName carries the start name in and the chosen path out.
 */
#include "components/DateiDialogQV.h"

#include "components/DialogAnzeigen.h"
#include "foundation/Dateifunktionen.h"
#include "foundation/Dateitypen.h"
#include "foundation/Konvertierung.h"
#include "foundation/Meldung.h"
#include "foundation/Ordner.h"
#include "foundation/Pfade.h"
#include "foundation/Protokoll.h"
#include "foundation/Textdatei.h"

#include <QChar>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <type_traits>

namespace kiro {

namespace {

constexpr int kZeilenMitBits = 64;  // rows 64 and 65 share bits 0 and 1 with rows 0 and 1

const TDateiTypensDef& Zeile(int i) { return DateiTypenTabelle[std::size_t(i)]; }

// Everything before the last separator, the separator kept; "" for a bare name.
QString OrdnerTeil(const QString& Pfad) {
  // Both separators count: for "a/b\c.txt" the last '/' is at 1 and the last '\' at 3, so the
  // result is "a/b\" and NameTeil gives "c.txt".
  const qsizetype p = std::max(Pfad.lastIndexOf(u'/'), Pfad.lastIndexOf(u'\\'));
  return p < 0 ? QString() : Pfad.left(p + 1);
}

QString NameTeil(const QString& Pfad) { return Pfad.mid(OrdnerTeil(Pfad).size()); }

// A folder of the program's own (Startpfad) below a global folder, in native form.
QString OrdnerVerbinden(const QString& Basis, const QString& Relativ) {
  // Nothing is put between the parts: "/d/" with "a\b" gives "/d/a/b".
  return Basis + QString(Relativ).replace(u'\\', u'/');
}

}  // namespace

QString QtMaske(const QString& Maske) {
  QStringList muster;
  for (const QString& m : Maske.split(u';', Qt::SkipEmptyParts)) {
    const QString t = m.trimmed();
    if (!t.isEmpty()) muster.append(t == u"*.*" ? QStringLiteral("*") : t);
  }
  return muster.isEmpty() ? QStringLiteral("*") : muster.join(u' ');
}

bool IstOrdnerLink(const QString& Datei) {
  // Case-blind: the name must end in ".TXT" and contain, anywhere, a dot followed by the link
  // row's suffix.
  const QString name = NameTeil(Datei).toUpper();
  return name.endsWith(QStringLiteral(".TXT")) &&
         name.contains(u'.' + Zeile(Datei_link_txt).Suffix.toUpper());
}

TKiroDateiDialog::TKiroDateiDialog(QWidget* parent, bool Speichern) : QFileDialog(parent), FSpeichern(Speichern) {
  setOption(QFileDialog::DontUseNativeDialog);
  if (Speichern) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);  // Qt asks before overwriting
  } else {
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
  }
}

// Appends one filter row per table row whose bit is set in KiroFilter and returns the 1-based
// position of KiroFilterStart, or 0 if its row was not added. With Alle, row 1 is the summary
// entry the caller already put first, so counting starts at 1, and each added mask except the
// all-files row's is also joined onto the summary. Example with rows 3 and 5 set and start row 5:
// without Alle the result is 2; with Alle it is 3 and the summary mask reads "mask 3; mask 5".
int TKiroDateiDialog::ZeilenEintragen(bool Alle) {
  int zaehler = Alle ? 1 : 0;
  int position = 0;
  const auto bits = static_cast<std::uint64_t>(KiroFilter);
  for (int i = 0; i < DateiTypAnzahl; ++i) {
    if (((bits >> (i % kZeilenMitBits)) & 1u) == 0) continue;
    const TDateiTypensDef& z = Zeile(i);
    FileTypes.append({z.Klartext, z.Dialogtext});
    if (Alle && i != Datei_alle) {
      TDateiTypEintrag& erster = FileTypes.first();
      // The summary takes its caption from the first row added.
      if (erster.Name.isEmpty()) erster.Name = z.Klartext;
      if (!erster.Maske.isEmpty()) erster.Maske += QStringLiteral("; ");
      erster.Maske += z.Dialogtext;
    }
    ++zaehler;
    if (i == KiroFilterStart) {
      DefaultExtension = z.Suffix;
      position = zaehler;
    }
  }
  return position;
}

void TOpenDialogQV::Filtersetzen() {
  FileTypes.clear();
  if (AlleFiltern) FileTypes.append(TDateiTypEintrag{});
  const int position = ZeilenEintragen(AlleFiltern);
  FileTypes.append({Zeile(Datei_alle).Klartext, Zeile(Datei_alle).Dialogtext});
  // In Vorbereiten, 0 and 1 both select the first row; if the start row was not added, the first
  // row is used.
  FileTypeIndex = AlleFiltern ? 0 : (position > 0 ? position : 1);
}

void TSaveDialogQV::Filtersetzen() {
  FileTypes.clear();
  const int position = ZeilenEintragen(false);
  FileTypes.append({Zeile(Datei_alle).Klartext, Zeile(Datei_alle).Dialogtext});
  // Without a start row the index keeps whatever the caller set.
  if (position > 0) FileTypeIndex = position;
}

// Sets DefaultFolder from FileName: with no name it is the start folder below the data folder,
// otherwise the file's own folder.
void TKiroDateiDialog::StartordnerWaehlen() {
  const QString start = OrdnerVerbinden(Datenverzeichnis, Startpfad);
  if (FileName.isEmpty()) {
    DefaultFolder = start;
    return;
  }
  const QString datei = QString(FileName).replace(u'\\', u'/');
  const QString basis = Datenverzeichnis.isEmpty() ? QDir::currentPath() : Datenverzeichnis;
  const QString relativ = QDir::isAbsolutePath(datei) ? QDir(basis).relativeFilePath(datei) : datei;
  // A relative path of one character, or two when saving, leaves DefaultFolder as it was.
  if (relativ.size() <= (FSpeichern ? 2 : 1)) return;
  // Outside the data folder (or with no common root) the dialog opens at the start folder.
  if (relativ.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(relativ)) {
    DefaultFolder = start;
    return;
  }
  // Example: with data folder "/d/", the file "/d/sub/x.txt" gives the relative path "sub/x.txt"
  // and the folder "/d/sub", while "/e/x.txt" gives "../e/x.txt" and the start folder. A relative
  // file keeps a relative folder, which Vorbereiten does not apply.
  QString ordner = OrdnerTeil(datei);
  if (ordner.size() > 1) ordner.chop(1);
  DefaultFolder = ordner;
}

void TKiroDateiDialog::Vorbereiten() {
  QStringList filter;
  for (const TDateiTypEintrag& e : std::as_const(FileTypes))
    filter.append(e.Name + QStringLiteral(" (") + QtMaske(e.Maske) + u')');
  setNameFilters(filter);
  // Clamped so that index 0, or anything above the count, still picks a row; 0 picks the first.
  if (!filter.isEmpty()) selectNameFilter(filter.at(std::clamp(FileTypeIndex - 1, 0, int(filter.size()) - 1)));
  // The all-files row's "*" is no extension to put on a typed name.
  setDefaultSuffix(DefaultExtension.contains(u'*') ? QString() : DefaultExtension);
  // Only an existing absolute folder moves the dialog; otherwise Qt's own start folder stays.
  if (QDir::isAbsolutePath(DefaultFolder) && QFileInfo(DefaultFolder).isDir()) setDirectory(DefaultFolder);
  selectFile(FileName);
}

// On success the next round opens in the named folder with the first filter and the link's own
// name; on failure FileName is cleared and an error shown. Saving resolves the line against
// Datenverzeichnis, opening against DatenverzeichnisOffiziell.
bool TKiroDateiDialog::LinkFolgen(const QString& Link) {
  QString text;
  QString fehler;
  if (!TextdateiLesen(Link, text, &fehler)) {
    FehlerMelden(QStringLiteral("Ordnerverweis \"%1\" kann nicht gelesen werden").arg(Link), fehler);
    FileName.clear();
    return false;
  }
  const QString basis = FSpeichern ? Datenverzeichnis : DatenverzeichnisOffiziell;
  const QString zeile = Trimmen(TextZeilen(text).value(0), true);
  QString ziel = basis;
  // An empty first line means the base folder itself.
  if (!zeile.isEmpty()) {
    // The line is the user's text: it may only name a folder below the base folder.
    const auto verbunden = SicherVerbindenOhneGrossKlein(basis, zeile);
    if (!verbunden) {
      FehlerMelden(QStringLiteral("Ordnerverweis \"%1\" nennt keinen Ordner unterhalb von \"%2\": %3")
                       .arg(Link, basis, zeile));
      FileName.clear();
      return false;
    }
    ziel = *verbunden;
  }
  DefaultFolder = ziel;
  FileTypeIndex = 1;
  FileName = NameTeil(Link);
  return true;
}

bool TKiroDateiDialog::Execute() {
  try {
    // A failure here is reported, but the dialog still opens.
    Filtersetzen();
    StartordnerWaehlen();
    // Only the name goes to selectFile; the folder came from StartordnerWaehlen.
    FileName = NameTeil(FileName);
  } catch (const std::exception& e) {
    FehlerMelden(QStringLiteral("Dateiauswahl kann nicht vorbereitet werden"), QString::fromLocal8Bit(e.what()));
  }
  // The loop ends only on cancel, an empty selection or a chosen file that is no folder link; a
  // followed link or a caught error shows the dialog again.
  for (;;) {
    try {
      Vorbereiten();
      // FAnzeigen, when set, replaces exec.
      const int ergebnis = FAnzeigen ? FAnzeigen(*this) : exec();
      if (ergebnis != QDialog::Accepted) return false;
      const QString gewaehlt = selectedFiles().value(0);
      if (gewaehlt.isEmpty()) return false;
      if (!IstOrdnerLink(gewaehlt)) {
        FileName = gewaehlt;
        return true;
      }
      LinkFolgen(gewaehlt);
    } catch (const std::exception& e) {
      FehlerMelden(QStringLiteral("Fehler in der Dateiauswahl"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
      FehlerMelden(QStringLiteral("Fehler in der Dateiauswahl"));
    }
  }
}

bool TKiroDateiDialog::PfadundNameSetzen(const QString& Datei) {
  try {
    // A bare name gives an empty folder.
    DefaultFolder = OrdnerTeil(Datei);
    FileName = Datei;
    return true;
  } catch (...) {
    return false;
  }
}

TOpenDialogQV::TOpenDialogQV(QWidget* parent) : TKiroDateiDialog(parent, false) {}

bool TOpenDialogQV::PfadundNameSetzen(const QString& Datei) {
  if (!TKiroDateiDialog::PfadundNameSetzen(Datei)) return false;
  try {
    // The open dialog also keeps that folder, made relative, as its start path.
    Startpfad = RelativerPfad(DefaultFolder);
    return true;
  } catch (...) {
    return false;
  }
}

TSaveDialogQV::TSaveDialogQV(QWidget* parent) : TKiroDateiDialog(parent, true) {}

}  // namespace kiro
