/*
 * Checks that TScript reads, writes, describes and runs install scripts. Each test writes
 * hand-made or golden XML into a temporary folder through Laden, loads it with LadenDatei, and
 * inspects the parsed Kommandos list. It then saves through Speichern and compares the bytes,
 * either whole or as the content element cut out by Inhalt. TProtokollFaenger captures log lines,
 * and OhneStelle strips the reader's position counters from them before comparison. The Abarbeiten
 * tests use TTestEintrag to leave one trace line per run and TAbbruchSetzen to install a global
 * cancel object for the test's lifetime.
 */
#include "components/Anzeigen.h"
#include "datafiles/IndexListe.h"
#include "datafiles/KiroXMLObjekt.h"
#include "datafiles/Script.h"
#include "support/Golden.h"

#include "support/Testdatei.h"

#include "datafiles/Abbruch.h"
#include "foundation/Einstellungen.h"
#include "foundation/KiroTypen.h"
#include "foundation/Ordner.h"
#include "testsupport/Protokollfaenger.h"
#include "testsupport/TempOrdner.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace kiro;
using kiro::test::Golden;
using kiro::test::Dokument;
using kiro::test::TOrdnerUmgebung;
using kiro::test::TProtokollFaenger;

namespace {

// Header element that every hand-built document gets through Dokument, so only the content element
// differs between tests.
const QByteArray Kopf = "<Info DateiTyp=\"VerwaltungsScript\" Version=\"A.2\" MinVersion=\"A.0\"/>";

// The script with the parts the engine reads made visible.
class TTestScript : public TScript {
 public:
  // Exposes whether the loaded file set IndexNoetig; tests compare it with the attribute value
  // they wrote.
  bool Index() const { return IndexNoetig; }
  // Gives tests the index list that Abarbeiten fills, so they can check Erstellt and the files
  // found.
  TIndexListe& Liste() { return IndexListe; }
};

// Writes the script file and loads it into s.
void Laden(TOrdnerUmgebung& u, TScript& s, const QByteArray& Inhalt, const char* Name = "t.script.xml") {
  // The file lands in the temporary folder under Name, so several files can be loaded into one
  // script by choosing different names.
  u.Ordner.Schreiben(QString::fromUtf8(Name), Inhalt);
  // ASSERT_EQ in a void helper only returns from this helper; the failure is recorded, but the
  // calling test keeps running.
  ASSERT_EQ(s.LadenDatei(u.Ordner.Pfad(), QString::fromUtf8(Name), nullptr), S_OK);
}

// Saves s as Name in the temporary folder and returns the written bytes; EXPECT_EQ lets a failed
// save still return whatever is read back.
QByteArray Speichern(TOrdnerUmgebung& u, TScript& s, const char* Name = "aus.script.xml") {
  EXPECT_EQ(s.SpeichernDatei(u.Ordner.Pfad(), QString::fromUtf8(Name), nullptr), S_OK);
  return kiro::test::Lesen(u.Ordner / QString::fromUtf8(Name));
}

// The content element of a saved script: everything between the header line and "</Kiro>".
QByteArray Inhalt(const QByteArray& Datei) {
  // Start of the content element: the header line before it is skipped.
  const qsizetype anfang = Datei.indexOf("<VerwaltungsScript");
  // The length reaches up to the last "</Kiro>", so the CRLF after "</VerwaltungsScript>" stays in
  // the result, as the expected strings show.
  return Datei.mid(anfang, Datei.lastIndexOf("</Kiro>") - anfang);
}

// Log lines without the reader's position counters.
QStringList OhneStelle(QStringList Zeilen) {
  // Static, so the pattern is compiled once; it matches fragments like ", Zeile 3 (17. Zeichen)".
  static const QRegularExpression stelle(QStringLiteral(", Zeile \\d+ \\(\\d+\\. Zeichen\\)"));
  // Edits the by-value copy in place, so the caller's list is untouched.
  for (QString& z : Zeilen) z.remove(stelle);
  return Zeilen;
}

// An entry of no class the script writes; it records its runs and can act on the script.
class TTestEintrag : public TScriptBasis {
 public:
  // Spur is held by reference, so the list must outlive every entry that writes into it; Aktion
  // may be empty.
  explicit TTestEintrag(QStringList& Spur, QString Name, std::function<void()> Aktion = {})
      : FSpur(Spur), FName(std::move(Name)), FAktion(std::move(Aktion)) {}
  // Ignores the view and status arguments; only the flags and the index state reach the trace.
  void Abarbeiten(IProtokollAnsicht*, IStatusAnzeige*, TIndexListe& Indexliste, bool SVNModus, bool KeinPapierkorb,
                  bool VerzDirekt) override {
    // Trace line "name flags index": SVNModus true, KeinPapierkorb false, VerzDirekt true and no
    // index give "a 101 -".
    FSpur << QStringLiteral("%1 %2%3%4 %5")
                 .arg(FName)
                 .arg(int(SVNModus))
                 .arg(int(KeinPapierkorb))
                 .arg(int(VerzDirekt))
                 .arg(Indexliste.Erstellt ? QStringLiteral("Index") : QStringLiteral("-"));
    // The action runs after the trace line, so an entry whose action throws or cancels still
    // leaves its own line.
    if (FAktion) FAktion();
  }

 private:
  QStringList& FSpur;
  QString FName;
  std::function<void()> FAktion;
};

// Collects every text the run writes to the log view; an error call adds the marker "<Fehler>".
struct TAnsicht : IProtokollAnsicht {
  QStringList Zeilen;
  void Grundzustand() override {}
  void Fehler() override { Zeilen << QStringLiteral("<Fehler>"); }
  void NeuesThema() override {}
  void Eintrag(const QString& Text) override { Zeilen << Text; }
  void Eintrag(const QString& Text, TZeilenFarbe) override { Zeilen << Text; }
};

// Points the global AbbruchObjekt at its own member for its lifetime and clears it on destruction,
// so no later test sees a pointer into a finished test.
struct TAbbruchSetzen {
  TAbbruchObjekt Objekt;
  TAbbruchSetzen() { AbbruchObjekt = &Objekt; }
  ~TAbbruchSetzen() { AbbruchObjekt = nullptr; }
};

// Typed view of an entry: nullptr when the entry is of another class, so the same call both checks
// the type and reaches the fields.
template <class T>
T* Als(const std::unique_ptr<TScriptBasis>& e) {
  return dynamic_cast<T*>(e.get());
}

}  // namespace

TEST(Script, JedesElementKommtByteFuerByteZurueck) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  TTestScript s;
  Laden(u, s, Golden("script.golden"));
  // A golden file with all element kinds loads completely and writes no log line.
  EXPECT_TRUE(s.LadenVollstaendig());
  EXPECT_EQ(log.Zeilen(), QStringList());
  ASSERT_EQ(s.Kommandos.size(), 7u);
  EXPECT_TRUE(s.Index());

  const auto* link = Als<TScriptNeuerLink>(s.Kommandos[0]);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->AlteDatei.Dateiname, QStringLiteral("Strecken\\A\\x.ls"));
  EXPECT_EQ(link->NeueDatei.Dateiname, QStringLiteral("Strecken\\Über\\x.ls"));
  EXPECT_EQ(link->BasisPfad.Dateiname, QStringLiteral("Strecken\\"));
  const auto* versch = Als<TScriptVerschieben>(s.Kommandos[1]);
  ASSERT_TRUE(versch);
  EXPECT_EQ(versch->NeueDatei.InstVerzeichnis, 2);
  EXPECT_TRUE(versch->NeueDatei.NurInfo);
  const auto* nur = Als<TScriptNurVerschieben>(s.Kommandos[2]);
  ASSERT_TRUE(nur);
  // The dynamic_cast to TScriptVerschieben fails, so a NurVerschieben entry is a class of its own
  // and not a subclass of Verschieben.
  EXPECT_FALSE(Als<TScriptVerschieben>(s.Kommandos[2]));
  EXPECT_EQ(nur->AlteDatei.InstVerzeichnis, 1);
  EXPECT_EQ(nur->NeueDatei.Dateiname, QStringLiteral("neu\\neu.txt"));
  ASSERT_TRUE(Als<TScriptLoeschen>(s.Kommandos[3]));
  EXPECT_EQ(Als<TScriptLoeschen>(s.Kommandos[3])->Datei.Dateiname, QStringLiteral("weg\\"));
  ASSERT_TRUE(Als<TScriptAusfuehren>(s.Kommandos[4]));
  // For an Ausfuehren entry the description is the file name followed by its parameters in
  // parentheses.
  EXPECT_EQ(s.Kommandos[4]->HtmlInfoErzeugen(), QStringLiteral("Ausführen inst.exe (-x \"y\")"));

  const auto* d = Als<TScriptDateiInfo>(s.Kommandos[5]);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->DateiArt, 3);
  EXPECT_EQ(d->VersionAlt, QStringLiteral("1.0"));
  EXPECT_EQ(d->Version, QStringLiteral("1.1"));
  EXPECT_EQ(d->Dateibedingung, QStringLiteral("inst\\KiroSim.exe"));
  EXPECT_TRUE(d->AdminNoetig);
  EXPECT_EQ(d->Datum.AlsQDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
  EXPECT_EQ(d->Hashwert, 3735928559u);
  EXPECT_EQ(d->Groesse, 1024);
  EXPECT_TRUE(d->Win32bit);
  EXPECT_TRUE(d->Win64bit);
  EXPECT_EQ(d->MinWindows, QStringLiteral("6.1"));
  EXPECT_EQ(d->MaxWindows, QStringLiteral("10.0"));
  EXPECT_EQ(d->MinRegWert, QStringLiteral("HKLM\\a"));
  EXPECT_EQ(d->MinRegVersion, QStringLiteral("2.0"));
  EXPECT_EQ(d->URLWarnung, QStringLiteral("http://x.example/a?b=1&c=2"));
  EXPECT_EQ(d->MinRegWert2, QStringLiteral("HKLM\\b"));
  EXPECT_EQ(d->MinRegVersion2, QStringLiteral("3.0"));
  // The value holds angle brackets as read; the byte comparison at the end shows they are written
  // back exactly as in the golden file.
  EXPECT_EQ(d->URLWarnung2, QStringLiteral("http://x.example/<b>"));
  EXPECT_EQ(d->Datei.Dateiname, QStringLiteral("teil1.7z"));
  ASSERT_TRUE(Als<TScriptDateiInfo>(s.Kommandos[6]));

  // The saved file equals the golden file byte for byte, so the reader and writer agree on every
  // attribute and on the order.
  EXPECT_EQ(Speichern(u, s), Golden("script.golden"));
}

TEST(Script, GemischteEintraegeMitFremdemElementDazwischen) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  TScript s;
  Laden(u, s,
        Dokument(Kopf,
                 "<VerwaltungsScript>\r\n"
                 "<DateiInfo Hashwert=\"1\"><Datei Dateiname=\"a.7z\"/></DateiInfo>\r\n"
                 "<Kopieren><DateiInfo Hashwert=\"2\"><Datei Dateiname=\"innen.7z\"/></DateiInfo></Kopieren>\r\n"
                 "<Loeschen><Datei Dateiname=\"l.txt\"/></Loeschen>\r\n"
                 "<DateiInfo Hashwert=\"3\" Fremd=\"x\"><Datei Dateiname=\"b.7z\"/><Kind/></DateiInfo>\r\n"
                 "</VerwaltungsScript>"));
  // Three lines, each starting with "2 " and naming the element Kopieren, the attribute Fremd and
  // the child Kind in that order.
  const QStringList zeilen = OhneStelle(log.Zeilen());
  ASSERT_EQ(zeilen.size(), 3) << zeilen.join(u'\n').toStdString();
  EXPECT_TRUE(zeilen[0].startsWith(u"2 ") && zeilen[0].contains(u"Kopieren")) << zeilen[0].toStdString();
  EXPECT_TRUE(zeilen[1].startsWith(u"2 ") && zeilen[1].contains(u"Fremd")) << zeilen[1].toStdString();
  EXPECT_TRUE(zeilen[2].startsWith(u"2 ") && zeilen[2].contains(u"Kind")) << zeilen[2].toStdString();

  // The Kopieren element is skipped with its nested DateiInfo, so only three entries remain, in
  // file order.
  ASSERT_EQ(s.Kommandos.size(), 3u);
  EXPECT_EQ(Als<TScriptDateiInfo>(s.Kommandos[0])->Datei.Dateiname, QStringLiteral("a.7z"));
  EXPECT_EQ(Als<TScriptLoeschen>(s.Kommandos[1])->Datei.Dateiname, QStringLiteral("l.txt"));
  const auto* b = Als<TScriptDateiInfo>(s.Kommandos[2]);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Hashwert, 3u);
  EXPECT_EQ(b->Datei.Dateiname, QStringLiteral("b.7z"));

  // Unknown attributes and children are not written back, and each child element gets a line of
  // its own ending in CRLF.
  EXPECT_EQ(Inhalt(Speichern(u, s)),
            QByteArray("<VerwaltungsScript>\r\n"
                       "<DateiInfo Hashwert=\"1\">\r\n<Datei Dateiname=\"a.7z\"/>\r\n</DateiInfo>\r\n"
                       "<Loeschen>\r\n<Datei Dateiname=\"l.txt\"/>\r\n</Loeschen>\r\n"
                       "<DateiInfo Hashwert=\"3\">\r\n<Datei Dateiname=\"b.7z\"/>\r\n</DateiInfo>\r\n"
                       "</VerwaltungsScript>\r\n"));
}

TEST(Script, LeeresScriptUndIndexNoetig) {
  struct Fall {
    const char* Element;
    bool Index;
    const char* Gespeichert;
  };
  // Only "1" sets IndexNoetig: "true" and "0" read as false and are not written, and an empty
  // element with a closing tag saves as a self-closing one.
  const Fall faelle[] = {
      {"<VerwaltungsScript/>", false, "<VerwaltungsScript/>\r\n"},
      {"<VerwaltungsScript IndexNoetig=\"1\"/>", true, "<VerwaltungsScript IndexNoetig=\"1\"/>\r\n"},
      {"<VerwaltungsScript IndexNoetig=\"true\"/>", false, "<VerwaltungsScript/>\r\n"},
      {"<VerwaltungsScript IndexNoetig=\"0\"></VerwaltungsScript>", false, "<VerwaltungsScript/>\r\n"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.Element);
    TOrdnerUmgebung u;
    TProtokollFaenger log;
    TTestScript s;
    Laden(u, s, Dokument(Kopf, f.Element));
    EXPECT_TRUE(s.LadenVollstaendig());
    EXPECT_TRUE(s.Kommandos.empty());
    EXPECT_EQ(s.Index(), f.Index);
    EXPECT_EQ(Inhalt(Speichern(u, s)), QByteArray(f.Gespeichert));
    // The single line is the save message; loading these cases logs nothing.
    EXPECT_EQ(log.Zeilen().size(), 1);  // "Saving ..."
  }
}

TEST(Script, ZweiteDateiKommtHinterDieErsteUndBehaeltIndexNoetig) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  TTestScript s;
  Laden(u, s,
        Dokument(
            Kopf,
            "<VerwaltungsScript IndexNoetig=\"1\"><Loeschen><Datei Dateiname=\"1\"/></Loeschen></VerwaltungsScript>"),
        "a.script.xml");
  // The second load appends to the first file's entries instead of replacing them.
  Laden(u, s, Dokument(Kopf, "<VerwaltungsScript><Loeschen><Datei Dateiname=\"2\"/></Loeschen></VerwaltungsScript>"),
        "b.script.xml");
  ASSERT_EQ(s.Kommandos.size(), 2u);
  EXPECT_EQ(Als<TScriptLoeschen>(s.Kommandos[0])->Datei.Dateiname, QStringLiteral("1"));
  EXPECT_EQ(Als<TScriptLoeschen>(s.Kommandos[1])->Datei.Dateiname, QStringLiteral("2"));
  // IndexNoetig from the first file stays set although the second file does not carry it.
  EXPECT_TRUE(s.Index());
}

TEST(Script, AttributMitDemNamenEinesEintragsSchlucktDieKinderNicht) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  TTestScript s;
  Laden(u, s,
        Dokument(Kopf,
                 "<VerwaltungsScript DateiInfo=\"x\" Loeschen=\"y\">"
                 "<DateiInfo Datei=\"z\" Hashwert=\"5\"><Datei Dateiname=\"a\"/></DateiInfo>"
                 "</VerwaltungsScript>"));
  // Attributes named like entries or children do not become entries: they are only logged, while
  // the real child element is still read.
  EXPECT_EQ(OhneStelle(log.Zeilen()).size(), 3);  // DateiInfo, Loeschen and Datei as attributes
  ASSERT_EQ(s.Kommandos.size(), 1u);
  EXPECT_EQ(Als<TScriptDateiInfo>(s.Kommandos[0])->Hashwert, 5u);
  EXPECT_EQ(Als<TScriptDateiInfo>(s.Kommandos[0])->Datei.Dateiname, QStringLiteral("a"));
}

TEST(Script, DateiTypenWieDieStringlistenDerProduktfamilie) {
  struct Fall {
    const char* Gelesen;
    const char* Geschrieben;  // nullptr: no attribute
  };
  // DateiTypen items are separated by semicolons or spaces and trimmed; quoted items keep their
  // quotes, a trailing semicolon survives, and an empty attribute is not written.
  const Fall faelle[] = {
      {".ls3;.fpn", ".ls3;.fpn"},
      {" .ls3 ; .fpn ", ".ls3;.fpn"},
      {".ls3 .fpn", ".ls3;.fpn"},
      {"&quot;a b&quot;;c", "&quot;a b&quot;;c"},
      {"&quot;x&quot;&quot;y&quot;", "&quot;x&quot;&quot;y&quot;"},
      {".ls3;", ".ls3;"},
      {"&quot;&quot;", "&quot;&quot;"},
      {"", nullptr},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.Gelesen);
    TOrdnerUmgebung u;
    TProtokollFaenger log;
    TScript s;
    Laden(u, s,
          Dokument(Kopf,
                   QByteArray("<VerwaltungsScript><NeuerLink DateiTypen=\"") + f.Gelesen + "\"/></VerwaltungsScript>"));
    const QByteArray erwartet =
        f.Geschrieben ? QByteArray("<NeuerLink DateiTypen=\"") + f.Geschrieben + "\">" : QByteArray("<NeuerLink>");
    // A NeuerLink entry always saves its three children, empty when unset; the second Speichern
    // call runs only to print the output on failure.
    EXPECT_TRUE(Inhalt(Speichern(u, s)).contains(erwartet + "\r\n<AlterName/>\r\n<NeuerName/>\r\n<BasisPfad/>\r\n"))
        << Inhalt(Speichern(u, s)).toStdString();
  }
}

TEST(Script, EintragFremderKlasseWirdNichtGeschrieben) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  TScript s;
  QStringList spur;
  s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("x")));
  // An entry of a class the writer does not know leaves an empty content element with open and
  // close tags.
  EXPECT_EQ(Inhalt(Speichern(u, s)), QByteArray("<VerwaltungsScript>\r\n</VerwaltungsScript>\r\n"));
  EXPECT_EQ(log.Zeilen().size(), 1);  // only "Saving ...": the message of type 0 is not logged
}

TEST(Script, DokuModusSchreibtSechsBeispiele) {
  TOrdnerUmgebung u;
  TEinstellungen e;
  e.DokuModus = true;
  // Einstellungen is pointed at the local settings so that saving sees DokuModus.
  Einstellungen = &e;
  TProtokollFaenger log;
  TScript s;
  QStringList spur;
  s.Kommandos.push_back(std::make_unique<TScriptLoeschen>());
  ASSERT_EQ(s.SpeichernDatei(u.Ordner.Pfad(), QStringLiteral("x.script.xml"), nullptr), S_OK);
  // In this mode the save also writes an example schema file below Programmverzeichnis.
  const QByteArray schema =
      kiro::test::Lesen(Programmverzeichnis + QStringLiteral("_Docu/xml/docu_a.2.script.xml.schema.xml"));
  QStringList elemente;
  static const QRegularExpression name(QStringLiteral("^<(\\w+)"));
  const QByteArray inhalt = Inhalt(schema);
  // Takes the first element name of each CRLF line of the schema's content element.
  for (const QString& zeile : QString::fromUtf8(inhalt).split(QStringLiteral("\r\n"))) {
    const auto m = name.match(zeile);
    if (m.hasMatch()) elemente << m.captured(1);
  }
  // Six example entries in this order, each with its children; NurVerschieben has no BasisPfad and
  // Loeschen, Ausfuehren and DateiInfo have one Datei child.
  EXPECT_EQ(elemente, (QStringList{"VerwaltungsScript", "NeuerLink", "AlterName", "NeuerName", "BasisPfad",
                                   "Verschieben", "AlterName", "NeuerName", "BasisPfad", "NurVerschieben", "AlterName",
                                   "NeuerName", "Loeschen", "Datei", "Ausfuehren", "Datei", "DateiInfo", "Datei"}))
      << inhalt.toStdString();
  // The example root carries no IndexNoetig attribute.
  EXPECT_FALSE(inhalt.contains("IndexNoetig"));
}

TEST(Script, HtmlBeschreibung) {
  const QString anfang = QStringLiteral(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>"
      "<font face=\"Verdana\"><p><ul><font size=\"2\">");
  const QString ende = QStringLiteral("</font></ul></p></font></body></html>");
  TScript s;
  // An empty script gives only the HTML frame with no list items.
  EXPECT_EQ(s.HtmlInfoErzeugen(), anfang + ende);

  auto info = std::make_unique<TScriptDateiInfo>();
  // With no file name the description keeps its trailing space.
  EXPECT_EQ(info->HtmlInfoErzeugen(), QStringLiteral("Datei-Info "));
  info->Datei.Dateiname = QStringLiteral("<b>&.7z");
  auto nur = std::make_unique<TScriptNurVerschieben>();
  nur->AlteDatei.Dateiname = QStringLiteral("a.ls");
  nur->NeueDatei.Dateiname = QStringLiteral("b.ls");
  auto versch = std::make_unique<TScriptVerschieben>();
  versch->AlteDatei.Dateiname = QStringLiteral("c");
  versch->NeueDatei.Dateiname = QStringLiteral("d");
  auto link = std::make_unique<TScriptNeuerLink>();
  link->AlteDatei.Dateiname = QStringLiteral("e");
  link->NeueDatei.Dateiname = QStringLiteral("f");
  auto loe = std::make_unique<TScriptLoeschen>();
  loe->Datei.Dateiname = QStringLiteral("g");
  auto aus = std::make_unique<TScriptAusfuehren>();
  aus->Datei.Dateiname = QStringLiteral("h.exe");
  s.Kommandos.push_back(std::move(info));
  s.Kommandos.push_back(std::move(nur));
  s.Kommandos.push_back(std::move(versch));
  s.Kommandos.push_back(std::move(link));
  s.Kommandos.push_back(std::move(loe));
  s.Kommandos.push_back(std::move(aus));
  // One list item per entry in Kommandos order; file names are HTML-escaped ("<b>&" becomes
  // "&lt;b&gt;&amp;"), arrows are written as "-&gt;", and an Ausfuehren entry without parameters
  // shows "()".
  EXPECT_EQ(s.HtmlInfoErzeugen(), anfang +
                                      QStringLiteral("<li>Datei-Info &lt;b&gt;&amp;.7z</li>"
                                                     "<li>Nur verschieben a.ls -&gt; b.ls</li>"
                                                     "<li>Verschieben c -&gt; d</li>"
                                                     "<li>Neuer Link e -&gt; f</li>"
                                                     "<li>Löschen g</li>"
                                                     "<li>Ausführen h.exe ()</li>") +
                                      ende);
}

TEST(ScriptAbarbeiten, LaeuftDieEintraegeDurchUndLiestDieAnzahlNeu) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  TTestScript s;
  TAnsicht ansicht;
  QStringList spur;
  s.Kommandos.push_back(std::make_unique<TScriptDateiInfo>());
  // The action appends an entry while the run is under way, to show that the loop rereads the list
  // size on each step.
  s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("a"), [&] {
    s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("dazu")));
  }));
  s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("b")));
  // Passes SVNModus true, KeinPapierkorb false and VerzDirekt true, hence "101" in each trace
  // line.
  s.Abarbeiten(&ansicht, nullptr, true, false, true);
  // The DateiInfo entry leaves no trace; "dazu" runs in the same pass, after b, because it was
  // appended at the end.
  EXPECT_EQ(spur, (QStringList{"a 101 -", "b 101 -", "dazu 101 -"}));
  EXPECT_EQ(ansicht.Zeilen, QStringList());  // no index asked for, file entries write nothing
  EXPECT_FALSE(s.Liste().Erstellt);
  EXPECT_EQ(log.Zeilen(), QStringList());

  // Every run carries out every entry again.
  spur.clear();
  // The list now holds one "dazu"; a appends a second, so both run after b and "dazu" appears
  // twice.
  s.Abarbeiten(nullptr, nullptr, false, false, false);
  EXPECT_EQ(spur, (QStringList{"a 000 -", "b 000 -", "dazu 000 -", "dazu 000 -"}));
}

TEST(ScriptAbarbeiten, AbbruchVorEinemEintrag) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  TAbbruchSetzen abbruch;
  QStringList spur;
  {
    // Set before the run: no entry starts.
    TTestScript s;
    s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("a")));
    // Cancel is already set, so the check before the first entry ends the run.
    abbruch.Objekt.Abbrechen = true;
    s.Abarbeiten(nullptr, nullptr, false, false, false);
    EXPECT_EQ(spur, QStringList());
  }
  {
    // Set by the host while an entry runs: the next one does not start.
    abbruch.Objekt.Abbrechen = false;
    TTestScript s;
    s.Kommandos.push_back(
        std::make_unique<TTestEintrag>(spur, QStringLiteral("a"), [&] { abbruch.Objekt.Abbrechen = true; }));
    s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("b")));
    s.Abarbeiten(nullptr, nullptr, false, false, false);
    EXPECT_EQ(spur, QStringList{"a 000 -"});
  }
}

TEST(ScriptAbarbeiten, IndexWirdGebautWennIndexNoetigEinsIst) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  // An official landscape file whose Info lists a linked file, so a built index has one file with
  // one link.
  u.Offiziell(QStringLiteral("Strecken/a.ls3"), Dokument("<Info><Datei Dateiname=\"b.ls3\"/></Info>", "<Landschaft/>"));
  // The same attribute values as in the load test: only "1" asks for an index.
  for (const char* wert : {"1", "true"}) {
    SCOPED_TRACE(wert);
    TTestScript s;
    Laden(u, s, Dokument(Kopf, QByteArray("<VerwaltungsScript IndexNoetig=\"") + wert + "\"/>"));
    QStringList spur;
    s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("e")));
    TAnsicht ansicht;
    s.Abarbeiten(&ansicht, nullptr, false, false, false);
    const bool index = QByteArray(wert) == "1";
    EXPECT_EQ(s.Liste().Erstellt, index);
    // Entries run after the index is built, so they see Erstellt as true.
    EXPECT_EQ(spur, QStringList{index ? QStringLiteral("e 000 Index") : QStringLiteral("e 000 -")});
    // Building the index writes a start and an end line to the view.
    EXPECT_EQ(ansicht.Zeilen, index ? (QStringList{"Index erstellen...", "Index erstellt"}) : QStringList());
    if (index) {
      ASSERT_EQ(s.Liste().Dateien.size(), 1);
      EXPECT_TRUE(s.Liste().Dateien[0].DateinameAbsolut.endsWith(u"Strecken/a.ls3"));
      // Linked names are stored in upper case.
      EXPECT_EQ(s.Liste().Dateien[0].Verknuepfte.Namen(), QStringList{"B.LS3"});
    }
  }
}

TEST(ScriptAbarbeiten, AbbruchVorherSchreibtDieIndexzeilenUndStartetNichts) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  TAbbruchSetzen abbruch;
  abbruch.Objekt.Abbrechen = true;
  u.Offiziell(QStringLiteral("a.ls3"), Dokument("<Info/>", "<Landschaft/>"));
  TTestScript s;
  Laden(u, s, Dokument(Kopf, "<VerwaltungsScript IndexNoetig=\"1\"/>"));
  QStringList spur;
  s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("e")));
  TAnsicht ansicht;
  s.Abarbeiten(&ansicht, nullptr, false, false, false);
  // With cancel set beforehand, both index lines are still written but no file is indexed and no
  // entry starts.
  EXPECT_EQ(ansicht.Zeilen, (QStringList{"Index erstellen...", "Index erstellt"}));
  EXPECT_TRUE(s.Liste().Dateien.isEmpty());
  EXPECT_EQ(spur, QStringList());
}

TEST(ScriptAbarbeiten, AusnahmeEinesEintragsEndetDenLauf) {
  TProtokollFaenger log;
  TScript s;
  QStringList spur;
  s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("a")));
  s.Kommandos.push_back(
      std::make_unique<TTestEintrag>(spur, QStringLiteral("b"), [] { throw std::runtime_error("kaputt"); }));
  s.Kommandos.push_back(std::make_unique<TTestEintrag>(spur, QStringLiteral("c")));
  // The exception leaves Abarbeiten unchanged, so c never runs.
  EXPECT_THROW(s.Abarbeiten(nullptr, nullptr, false, false, false), std::runtime_error);
  EXPECT_EQ(spur, (QStringList{"a 000 -", "b 000 -"}));
}

TEST(Script, ExterneDateiWirdImGewoehnlichenLadenGelesen) {
  TOrdnerUmgebung u;
  TProtokollFaenger log;
  // The referenced file is written to the official folder, where the load finds it by its bare
  // name.
  u.Offiziell(QStringLiteral("teil.script.xml"),
              Dokument(Kopf, "<VerwaltungsScript><Loeschen><Datei Dateiname=\"2\"/></Loeschen></VerwaltungsScript>"));
  TScript s;
  // A second root element with ExterneDatei loads that file during the normal load and appends its
  // entries after the first element's entries.
  Laden(u, s,
        Dokument(Kopf,
                 "<VerwaltungsScript><Loeschen><Datei Dateiname=\"1\"/></Loeschen>"
                 "</VerwaltungsScript>\r\n<VerwaltungsScript ExterneDatei=\"teil.script.xml\"/>"));
  EXPECT_TRUE(s.IgnorierteExterneDateien().isEmpty());
  ASSERT_EQ(s.Kommandos.size(), 2u);
  EXPECT_EQ(Als<TScriptLoeschen>(s.Kommandos[1])->Datei.Dateiname, QStringLiteral("2"));
}
