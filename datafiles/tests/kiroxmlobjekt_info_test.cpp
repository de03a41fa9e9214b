// The header outside loading and saving: ratings, the description, editing through the real
// file-information dialog (offscreen) and the HTML description from a real template.
#include "support/Testdatei.h"
#include "testsupport/Protokollfaenger.h"
#include "testsupport/TempOrdner.h"

#include "components/DateiInfoBearbeitung.h"
#include "components/DateiInfoForm.h"
#include "components/DialogAnzeigen.h"
#include "components/LabeledEditQV.h"
#include "components/StringGridQV.h"
#include "datafiles/Autorendatei.h"
#include "datafiles/KiroXMLObjekt.h"
#include "foundation/Einstellungen.h"
#include "foundation/KiroTypen.h"
#include "foundation/Konvertierung.h"
#include "foundation/Meldung.h"
#include "foundation/Ordner.h"
#include "foundation/Sprachtabelle.h"
#include "platform/TempOrdner.h"

#include <QAction>
#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

using namespace kiro;
using namespace kiro::test;

namespace {

// The directory is created during static initialisation, before any test runs. The bool exists
// only so that qputenv runs at that point too, sending configuration written by the code under
// test into a temporary folder. Both are defined in this file, so Konfiguration is constructed
// first.
const QTemporaryDir Konfiguration;
const bool KonfigurationUmgeleitet = qputenv("XDG_CONFIG_HOME", QFile::encodeName(Konfiguration.path()));

// Exposes the template routines.
class TVorlage : public TTestdatei {
 public:
  using TKiroXMLObjekt::AlleErsetzen;
  using TKiroXMLObjekt::HtmlVorlageFuellen;
};

// Only the ID and the name are set; every other author field keeps its default. fromUtf8 keeps
// non-ASCII names intact.
TAutor Autor(std::int32_t id, const char* name) {
  TAutor a;
  a.AutorID = id;
  a.Name = QString::fromUtf8(name);
  return a;
}

// The real dialog, answered by the test.
class TDialogUmgebung {
 public:
  // Saves the current display hook in FAlt and installs one that shows the real form offscreen,
  // then lets the test read and edit it. The test's return value becomes the dialog's result. The
  // dynamic_cast on a reference throws std::bad_cast if any other dialog is shown while this
  // object lives.
  explicit TDialogUmgebung(std::function<int(TFormDateiInfo&)> Antwort) {
    DateiInfoDialogInstallieren();
    FAlt = DialogAnzeigenSetzen([Antwort](QDialog& d) {
      auto& info = dynamic_cast<TFormDateiInfo&>(d);
      info.show();
      return Antwort(info);
    });
  }
  // Restores the hook and clears the installed dialog. After this scope ends, InfoBearbeiten has
  // no dialog; CancelOrNoDialogChangesNothing relies on that for its "Kein Dialog" case.
  ~TDialogUmgebung() {
    DialogAnzeigenSetzen(FAlt);
    DateiInfoBearbeitung() = nullptr;
  }

 private:
  // The hook that was in place before construction.
  TDialogAnzeigen FAlt;
};

// A header with three files: a.ls3 is info-only in base folder 1, b.ls3 is the one the edit test
// deletes, and c.ls3 lies in folder 2. The two description parts are joined by ';', and the dialog
// shows them as two lines.
const QByteArray kKopf =
    "<Info DateiTyp=\"VerwaltungsScript\" Version=\"A.2\" MinVersion=\"A.0\" ObjektID=\"42\" "
    "Beschreibung=\"Erster Teil;Zweiter Teil\" EinsatzAb=\"2024-03-01 12:30:15\" DateiKategorie=\"\\Strecke\\Nord\">\r\n"
    "<AutorEintrag AutorID=\"7\" AutorName=\"Anna\" AutorEmail=\"a@x.de\" AutorAufwandStunden=\"4.25\" AutorLizenz=\"4\"/>\r\n"
    "<Datei Dateiname=\"data\\a.ls3\" inst=\"1\" NurInfo=\"1\"/>\r\n"
    "<Datei Dateiname=\"b.ls3\" inst=\"1\"/>\r\n"
    "<Datei Dateiname=\"c.ls3\" inst=\"2\"/>\r\n"
    "</Info>";

}  // namespace

TEST(KiroXMLObjektInfo, RatingsAndTheDescription) {
  TTestdatei d;
  d.SetGeaendert(false);
  // The entry with ID 0 is still taken, so three authors arrive.
  TAutoren neu = {Autor(3, "C"), Autor(0, "Ohne ID"), Autor(5, "E")};
  neu[0].AufwandAlt = 12;
  d.BewertungenEintragen(neu);
  // Changing the caller's list afterwards must not reach the file, so the entries are held as
  // copies.
  neu[0].Name = "geaendert";
  ASSERT_EQ(d.DateiInfo().Autoren.size(), 3);
  EXPECT_EQ(d.DateiInfo().Autoren[0].Name, "C");
  EXPECT_EQ(d.DateiInfo().Autoren[1].Name, "Ohne ID");
  EXPECT_FLOAT_EQ(d.DateiInfo().Autoren[0].AufwandAlt, 12);

  struct TFall {
    float wert;
    bool anders;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each case's flag is whether the proposal differs from the stored one. 0 against the initial 0
  // is no change, and 2.5 a second time is none either. NaN never equals NaN, so a repeated NaN
  // counts as a change again, and so does 1 after it.
  const TFall faelle[] = {{0, false}, {2.5f, true}, {2.5f, false}, {nan, true}, {nan, true}, {1, true}};
  for (const TFall& f : faelle) {
    EXPECT_EQ(d.BewertungsvorschlagEintragen(f.wert), f.anders) << f.wert;
    EXPECT_TRUE(std::isnan(f.wert) ? std::isnan(d.DateiInfo().AufwandAlgo) : d.DateiInfo().AufwandAlgo == f.wert);
  }
  // Neither ratings nor proposals mark the file as modified.
  EXPECT_FALSE(d.Geaendert());

  QStringList text{"x"};
  // For this file type the proposal is 0 and the text list is left as it was.
  EXPECT_EQ(d.Bewertungsvorschlag(text), 0.0f);
  EXPECT_EQ(text, QStringList{"x"});

  // A tab is put before every addition, even into an empty description, and the file becomes
  // modified.
  d.BeschreibungErgaenzen("Neu");
  EXPECT_EQ(d.DateiInfo().Beschreibung, "\tNeu");
  EXPECT_TRUE(d.Geaendert());
  d.BeschreibungErgaenzen("Mehr");
  EXPECT_EQ(d.DateiInfo().Beschreibung, "\tNeu\tMehr");
}

TEST(KiroXMLObjektInfo, EditedHeaderIsSavedAndReadBack) {
  TOrdnerUmgebung u;
  TLog log;
  u.Daten("kopf.script.xml", Dokument(kKopf));
  TTestdatei d;
  ASSERT_EQ(d.LadenDatei(Datenverzeichnis, "kopf.script.xml", nullptr), S_OK);
  ASSERT_FALSE(d.Geaendert());

  TDialogUmgebung dialog([](TFormDateiInfo& f) {
    // What the dialog shows of the header.
    EXPECT_EQ(f.LabeledEditQVObjektID->text(), "42");
    // ';' in the stored description becomes a line break in the memo.
    EXPECT_EQ(f.MemoBeschreibung->toPlainText(), "Erster Teil\nZweiter Teil");
    EXPECT_EQ(f.ListBoxAutoren->count(), 1);
    // The three files of kKopf fill four rows.
    EXPECT_EQ(f.StringGridQVDateien->RowCount(), 4);
    EXPECT_EQ(f.LabeledEditQVKategorie->text(), "\\Strecke\\Nord");
    // The edits: a new first row, the second file removed, a description line added.
    f.StringGridQVDateien->RowSetzen(1);
    f.ActionZeileNeu->trigger();
    f.StringGridQVDateien->CellsSetzen(0, 1, "neu\\d.bmp");
    f.StringGridQVDateien->RowSetzen(3);
    f.ActionZeileLoeschen->trigger();
    f.MemoBeschreibung->appendPlainText("Dritter");
    f.LabeledEditQVObjektID->setText("77");
    f.LabeledEditQVKategorie->setText("\\Strecke\\Sued");
    // Autoren is the form's own copy; it reaches the file only when the dialog answers mrOk.
    f.Autoren[0].Bemerkung = "geprueft";
    return int(mrOk);
  });
  // The dialog's result is returned; on mrOk the form's values are taken into the header and the
  // file is marked modified.
  EXPECT_EQ(d.InfoBearbeiten(), mrOk);
  EXPECT_TRUE(d.Geaendert());
  ASSERT_EQ(d.SpeichernDatei(Datenverzeichnis, "kopf.script.xml", nullptr), S_OK);

  TTestdatei zurueck;
  ASSERT_EQ(zurueck.LadenDatei(Datenverzeichnis, "kopf.script.xml", nullptr), S_OK);
  const TInfo& k = zurueck.DateiInfo();
  EXPECT_EQ(k.ObjektID, 77);
  // Every memo line is saved followed by ';', so the new line gives a trailing separator.
  EXPECT_EQ(k.Beschreibung, "Erster Teil;Zweiter Teil;Dritter;");
  EXPECT_EQ(k.Kategorie, "\\Strecke\\Sued");
  // Fields the dialog does not show survive the edit and the save, and EinsatzBis stays empty.
  EXPECT_EQ(k.EinsatzAb, TextZuZeitDatumSekunden("2024-03-01 12:30:15"));
  EXPECT_TRUE(k.EinsatzBis.IstLeer());
  ASSERT_EQ(k.Autoren.size(), 1);
  EXPECT_EQ(k.Autoren[0].Bemerkung, "geprueft");
  // AutorLizenz="4" in kKopf reads back as this licence.
  EXPECT_EQ(k.Autoren[0].Lizenz, Liz_Kommerziell);
  EXPECT_FLOAT_EQ(k.Autoren[0].AufwandStunden, 4.25f);
  // Listed files keep their base folder and info-only flag; the new one is in the own folder.
  ASSERT_EQ(k.Dateien.size(), 3);
  EXPECT_EQ(k.Dateien[0].Dateiname, "neu\\d.bmp");
  // A row added in the dialog gets folder 0.
  EXPECT_EQ(k.Dateien[0].InstVerzeichnis, 0);
  EXPECT_EQ(k.Dateien[1].Dateiname, "data\\a.ls3");
  EXPECT_EQ(k.Dateien[1].InstVerzeichnis, 1);
  EXPECT_TRUE(k.Dateien[1].NurInfo);
  EXPECT_EQ(k.Dateien[2].Dateiname, "c.ls3");
  EXPECT_EQ(k.Dateien[2].InstVerzeichnis, 2);
}

TEST(KiroXMLObjektInfo, CancelOrNoDialogChangesNothing) {
  TOrdnerUmgebung u;
  TLog log;
  u.Daten("kopf.script.xml", Dokument(kKopf));
  TTestdatei d;
  ASSERT_EQ(d.LadenDatei(Datenverzeichnis, "kopf.script.xml", nullptr), S_OK);
  // These are the saved bytes, compared at the end to prove nothing was written.
  const QByteArray vorher = Lesen(Datenverzeichnis + "kopf.script.xml");
  {
    // These edits would change the author, a file row and the ID, but mrCancel must discard them
    // all.
    TDialogUmgebung dialog([](TFormDateiInfo& f) {
      f.Autoren[0].Name = "Verworfen";
      f.StringGridQVDateien->CellsSetzen(0, 1, "");
      f.LabeledEditQVObjektID->setText("1");
      return int(mrCancel);
    });
    EXPECT_EQ(d.InfoBearbeiten(), mrCancel);
  }
  EXPECT_FALSE(d.Geaendert());
  EXPECT_EQ(d.DateiInfo().Autoren[0].Name, "Anna");
  EXPECT_EQ(d.DateiInfo().Dateien.size(), 3);
  EXPECT_EQ(d.DateiInfo().ObjektID, 42);

  // The result is dropped; the check below expects only the single line of the next call.
  log.Zeilen();
  EXPECT_EQ(d.InfoBearbeiten(), mrCancel);
  // Without an installed dialog the call returns mrCancel and logs this line with type 2.
  EXPECT_EQ(log.Zeilen(), QStringList{QString::fromUtf8("2 Kein Dialog für die Datei-Information vorhanden")});
  EXPECT_FALSE(d.Geaendert());
  EXPECT_EQ(Lesen(Datenverzeichnis + "kopf.script.xml"), vorher);

  // The side file is edited the same way.
  TExpensedatei seite;
  // Bearbeiten on the side file goes through the same display hook.
  TDialogUmgebung dialog([](TFormDateiInfo& f) {
    f.LabeledEditQVKategorie->setText("\\X");
    return int(mrOk);
  });
  EXPECT_EQ(seite.Bearbeiten(), mrOk);
  EXPECT_EQ(seite.DateiInfo().Kategorie, "\\X");
}

// The folders of an HTML description: German, the temp folder below the test's folder.
struct THtmlUmgebung {
  TOrdnerUmgebung u;
  TEinstellungen e;
  // German language folder and an absolute temp folder below the test's folder, so copied pictures
  // land in u.Ordner/temp. The global settings pointer is aimed at the member e.
  THtmlUmgebung() {
    e.Sprachordner = "Deutsch";
    e.TempVerzeichnisAbsolutAktiv = true;
    e.TempVerzeichnisAbsolut = u.Ordner / "temp/";
    Einstellungen = &e;
  }
};

TEST(KiroXMLObjektInfo, HtmlFromTheLanguagesTemplate) {
  THtmlUmgebung h;
  TOrdnerUmgebung& u = h.u;
  TVorlage d;
  // No template: nothing, and no message.
  EXPECT_EQ(d.HtmlInfoErzeugen(), "");

  // The template is looked up in programm/_InstSetup/language/<Sprachordner>/ below the test's
  // folder.
  const QString sprache = "programm/_InstSetup/language/Deutsch/";
  u.Ordner.Schreiben(sprache + "logo.png", "PNG");
  u.Ordner.Schreiben(sprache + "bilder/kopf.gif", "GIF");
  // This file lies outside the language folder, and the template reaches it only through "../".
  u.Ordner.Schreiben("programm/_InstSetup/geheim.txt", "geheim");
  // The CR LF pairs do not appear in the result. Each of the two @TEXT@ placeholders gets the same
  // text.
  u.Ordner.Schreiben(sprache + "basis.htm",
                     "<html><body>\r\n<img src=\"logo.png\"><img src=\"bilder/kopf.gif\">\r\n"
                     "<img src=\"../geheim.txt\"><img src=\"/etc/passwd\"><img src=\"fehlt.png\">\r\n"
                     "<h1>@TEXT@</h1>\r\n<p>@TEXT@</p></body></html>\r\n");
  d.Kopf().DateiTyp = "VerwaltungsScript";
  d.Kopf().Dateiname = "a.script.xml";
  d.Kopf().Version = "A.2";
  d.Kopf().Beschreibung = "<b>fett</b> & \"so\"";
  d.Kopf().Kategorie = "\\S";
  // DateiTyp, Dateiname, Version, Beschreibung and Kategorie, each followed by <p>. <, >, & and "
  // are written as HTML entities.
  const QString text = "VerwaltungsScript<p>a.script.xml<p>A.2<p>&lt;b&gt;fett&lt;/b&gt; &amp; &quot;so&quot;<p>\\S<p>";
  // Every src attribute stays as written, including those whose files are not copied or do not
  // exist.
  EXPECT_EQ(d.HtmlInfoErzeugen(),
            "<html><body><img src=\"logo.png\"><img src=\"bilder/kopf.gif\"><img src=\"../geheim.txt\">"
            "<img src=\"/etc/passwd\"><img src=\"fehlt.png\"><h1>" + text + "</h1><p>" + text + "</p></body></html>");
  // Files of the language folder are copied under their bare names, nothing from outside it.
  EXPECT_EQ(Lesen(u.Ordner / "temp/logo.png"), "PNG");
  EXPECT_EQ(Lesen(u.Ordner / "temp/kopf.gif"), "GIF");
  // Only the two files of the language folder arrive. kopf.gif is flattened out of bilder/. The
  // file reached by "../", the absolute path and the missing fehlt.png add nothing.
  EXPECT_EQ(QDir(u.Ordner / "temp").entryList(QDir::Files | QDir::NoDotAndDotDot),
            (QStringList{"kopf.gif", "logo.png"}));

  // The template is appended to what is there, a description holding the placeholder ends.
  QString ergebnis = "vorher";
  // The static routine appends to the string it is given, and the placeholder inside the
  // description is not replaced a second time.
  TVorlage::HtmlVorlageFuellen("x@TEXT@y", ergebnis);
  EXPECT_TRUE(ergebnis.startsWith("vorher<html>"));
  EXPECT_TRUE(ergebnis.contains("<h1>x@TEXT@y</h1><p>x@TEXT@y</p>"));
}

// A link in the language folder is another name of whatever it leads to: only what really lies
// below the folder is copied.
TEST(KiroXMLObjektInfo, HtmlCopiesNoLinkThatLeadsOutOfTheLanguageFolder) {
  THtmlUmgebung h;
  TOrdnerUmgebung& u = h.u;
  const QString sprache = u.Ordner / "programm/_InstSetup/language/Deutsch/";
  const QString geheim = u.Ordner.Schreiben("geheim.txt", "geheim");
  u.Ordner.Schreiben("programm/_InstSetup/language/Deutsch/logo.png", "PNG");
  // hinaus.png points outside the language folder and innen.png points at a file inside it.
  ASSERT_TRUE(QFile::link(geheim, sprache + "hinaus.png"));
  ASSERT_TRUE(QFile::link(sprache + "logo.png", sprache + "innen.png"));
  u.Ordner.Schreiben("programm/_InstSetup/language/Deutsch/basis.htm",
                     "<img src=\"hinaus.png\"><img src=\"innen.png\">@TEXT@");
  TVorlage d;
  EXPECT_FALSE(d.HtmlInfoErzeugen().isEmpty());
  // With System, links and special files would be listed as well, so the check proves that nothing
  // but innen.png was created.
  EXPECT_EQ(QDir(u.Ordner / "temp").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"innen.png"});
  EXPECT_EQ(Lesen(u.Ordner / "temp/innen.png"), "PNG");
}

TEST(KiroXMLObjektInfo, AlleErsetzen) {
  struct TFall {
    const char *alt, *neu, *text, *ergebnis;
  };
  // "aabb" loses its middle "ab", and the "ab" that leaves is removed too, giving "". An empty Alt
  // changes nothing. A Neu that holds Alt is inserted once per original match.
  const TFall faelle[] = {
      {"@TEXT@", "T", "a@TEXT@b@TEXT@", "aTbT"},
      {"ab", "", "aabb", ""},                        // a replacement that makes a new match
      {"", "x", "abc", "abc"},                       // empty Alt: nothing
      {"@TEXT@", "<@TEXT@>", "1@TEXT@2", "1<@TEXT@>2"},  // Neu holds Alt: once each
      {"x", "y", "", ""},
  };
  for (const TFall& f : faelle) {
    QString text = f.text;
    TVorlage::AlleErsetzen(f.alt, f.neu, text);
    EXPECT_EQ(text, f.ergebnis) << f.alt << " " << f.text;
  }
  // A rule that keeps making new matches stops.
  TLog log;
  QString text = "aab";
  // "aab" becomes "abbaa", then "bbaabaa", and keeps producing new matches. The routine must stop
  // and log exactly one line.
  TVorlage::AlleErsetzen("ab", "bbaa", text);
  EXPECT_EQ(log.Zeilen().size(), 1);
}

TEST(KiroXMLObjektInfo, WithoutSettingsTheCataloguesLanguageAndTheUsersTempFolder) {
  TOrdnerUmgebung u;
  // isNull tells an unset TMPDIR apart from an empty one, so the end of the test can restore
  // either state.
  const QByteArray altTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(u.Ordner / "tmp"));
  QDir().mkpath(u.Ordner / "tmp");
  // The global language table is swapped for one naming "English" and put back at the end.
  TSprachtabelle* altTabelle = Sprachtabelle;
  TSprachtabelle tabelle;
  tabelle.Sprachordner = "English";
  Sprachtabelle = &tabelle;
  u.Ordner.Schreiben("programm/_InstSetup/language/English/basis.htm", "<img src=\"e.png\">@TEXT@");
  u.Ordner.Schreiben("programm/_InstSetup/language/English/e.png", "E");
  QString ergebnis;
  TVorlage::HtmlVorlageFuellen("T", ergebnis);
  EXPECT_EQ(ergebnis, "<img src=\"e.png\">T");
  // The temp folder is taken from the platform and lies below TMPDIR; the picture of the template
  // is copied there.
  const QString ziel = platform::TempVerzeichnis();
  EXPECT_TRUE(ziel.startsWith(u.Ordner / "tmp/")) << ziel.toStdString();
  EXPECT_EQ(Lesen(ziel + "e.png"), "E");
  Sprachtabelle = altTabelle;
  if (altTmp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", altTmp);
}
