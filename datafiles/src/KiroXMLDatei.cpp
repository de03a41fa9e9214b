// The whole-file tree: loading through the reader, the tree writer and the author query.
#include "datafiles/KiroXMLDatei.h"

#include "foundation/Dateifunktionen.h"
#include "foundation/Einstellungen.h"
#include "foundation/Formatieren.h"
#include "foundation/Kern.h"
#include "foundation/Konvertierung.h"
#include "foundation/Ordner.h"
#include "foundation/Protokoll.h"
#include "foundation/Sprachtabelle.h"
#include "foundation/Textdatei.h"

#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringView>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiro {

// The new child goes at the end of Unterknoten, which owns it through a unique_ptr, so the
// returned pointer keeps pointing at the node even when the vector grows, until the list is
// cleared.
TKiroXMLKnoten* TKiroXMLKnoten::AddChild(const QString& Kennung) {
  Unterknoten.push_back(std::make_unique<TKiroXMLKnoten>(Kennung));
  return Unterknoten.back().get();
}

// The base node exists from construction on; Laden only empties it and never replaces it, so
// pBasisKnoten is never null here.
TKiroXMLDatei::TKiroXMLDatei() : pBasisKnoten(std::make_unique<TKiroXMLKnoten>()) {}

TKiroXMLDatei::~TKiroXMLDatei() = default;

// Laden creates XMLDatei before it calls this reader, so it is set inside the lambda; the result
// is what Laden returns.
TKiroXMLKnoten* TKiroXMLDatei::LadenDatei(const QString& Pfad, const QString& DateiName) {
  return Laden([&](const TParserProc& Proc) {
    TInfo kopf;  // the tree keeps the header as nodes; the record is not used
    XMLDatei->LadenDatei(Pfad, DateiName, kopf, Proc, pBasisKnoten.get());
  });
}

TKiroXMLKnoten* TKiroXMLDatei::LadenOffen(int Fd, const QString& DateiName) {
  return Laden([&](const TParserProc& Proc) { XMLDatei->LadenOffen(Fd, DateiName, Proc, pBasisKnoten.get()); });
}

// Every load starts from empty state, with a fresh reader that lives only for this call. The
// result is pKiroBasisKnoten, which is null when no element was read directly under one named
// "Kiro".
TKiroXMLKnoten* TKiroXMLDatei::Laden(const std::function<void(const TParserProc&)>& Lesen) {
  pKiroBasisKnoten = nullptr;
  FAbgeschnitten = false;
  // The base node stays the same object; only its content is replaced.
  pBasisKnoten->Name.clear();
  pBasisKnoten->Attribute.clear();
  pBasisKnoten->Unterknoten.clear();
  pBasisKnoten->Kommentare.clear();
  FVerlustbehaftet = false;
  FTextVerworfen = false;
  FDeklarationGelesen = false;
  FDeklarationVerloren = false;
  // A new reader for each load means that nothing read earlier can affect this one.
  XMLDatei = std::make_unique<TKiroXML>();
  // The tree is written back: values keep their line breaks.
  XMLDatei->UmbruecheBehalten = true;
  // Each comment is stored with the number of children its node had at that point. For example, a
  // comment after two child elements gets 2. KnotenAusgeben puts it back before child 2, and the
  // list stays sorted because that count only grows.
  XMLDatei->KommentarProc = [](const QString& Text, void* pDaten) {
    auto* knoten = static_cast<TKiroXMLKnoten*>(pDaten);
    knoten->Kommentare.emplace_back(knoten->Unterknoten.size(), Text);
  };
  struct TFreigabe {
    std::unique_ptr<TKiroXML>& x;
    ~TFreigabe() { x.reset(); }
  } freigabe{XMLDatei};
  Lesen([this](TParse& p, void* d) { return BaumLesen(p, d); });
  // The save path passes FGesehen to SpeicherOrdnerOeffnen to check the file against what this
  // load saw.
  FGesehen = XMLDatei->Gesehen();
  FAbgeschnitten = XMLDatei->Abgeschnitten();
  FVerlustbehaftet = XMLDatei->Kodierfehler();
  // A misplaced declaration counts as dropped text, so Schreibbar refuses to write this tree back.
  FTextVerworfen = XMLDatei->TextVerworfen() || FDeklarationVerloren;
  return pKiroBasisKnoten;
}

// A value equal to KnotenMarke marks a child element, and any other value is an attribute.
// Children are read by recursing through KnotenLesen, so the recursion goes as deep as the file's
// nesting.
TParseErg TKiroXMLDatei::BaumLesen(TParse& Parse, void* pDaten) {
  auto* knoten = static_cast<TKiroXMLKnoten*>(pDaten);
  if (Parse.Kennung == u"?xml") {
    // Only the declaration at the file's start is layout; anywhere else it would be lost.
    if (knoten != pBasisKnoten.get() || FDeklarationGelesen || !knoten->Unterknoten.empty() || !knoten->Kommentare.empty())
      FDeklarationVerloren = true;
    FDeklarationGelesen = true;
    // The declaration's pseudo-attributes go into xmlVersion and xmlEncoding and never into the
    // tree.
    KnotenLesen(pDaten, [this](TParse& p, void* d) { return XmlDeklarationLesen(p, d); });
  } else if (Parse.Wert != QStringView(KnotenMarke)) {
    knoten->Attribute.append(TParse{Parse.Kennung, Parse.Wert});
  } else {
    TKiroXMLKnoten* kind = knoten->AddChild(Parse.Kennung);
    // This runs for every child of any node named "Kiro", so the last one read wins. For
    // <Kiro><Info/><Daten/></Kiro>, Laden returns the Daten node.
    if (knoten->Name == u"Kiro") pKiroBasisKnoten = kind;
    KnotenLesen(kind, [this](TParse& p, void* d) { return BaumLesen(p, d); });
  }
  // Everything is kept, so nothing counts as unexpected.
  return ParseOK;
}

// This only works while Laden runs, because XMLDatei is reset when Laden leaves.
void TKiroXMLDatei::KnotenLesen(void* pDaten, const TParserProc& ParserProc) {
  if (!XMLDatei) {
    Protokollieren(QString(), QStringLiteral("Keine XML-Datei definiert"), 0);
    return;
  }
  XMLDatei->LadenXML(ParserProc, pDaten, false, QString());
}

// Keys are compared in upper case, and other keys are ignored. Laden does not clear these two
// members, so a file without a declaration keeps the values of an earlier load.
TParseErg TKiroXMLDatei::XmlDeklarationLesen(TParse& Parse, void* pDaten) {
  (void)pDaten;
  const QString name = Parse.Kennung.toUpper();
  if (name == u"VERSION")
    xmlVersion = Parse.Wert;
  else if (name == u"ENCODING")
    xmlEncoding = Parse.Wert;
  return ParseOK;
}

namespace {

// The comments that stood before child number Bis, from number Ab of the node's list on.
std::size_t KommentareAusgeben(const TKiroXMLKnoten& Knoten, std::size_t Ab, std::size_t Bis, QByteArray& Ziel) {
  // Comments are written from index Ab while their stored child count is at most Bis, and the
  // first index not written is returned. Example: with counts 0, 2, 2, Ab 0 and Bis 1, only the
  // first comment is written and 1 comes back.
  for (; Ab < Knoten.Kommentare.size() && Knoten.Kommentare[Ab].first <= Bis; ++Ab)
    Ziel += (QStringLiteral("<!--") + Knoten.Kommentare[Ab].second + QStringLiteral("-->\r\n")).toUtf8();
  return Ab;
}

}  // namespace

// Each element, attribute and comment goes on its own CRLF line without indentation, and attribute
// values are escaped. An element with neither children nor comments is written self-closing.
void TKiroXMLDatei::KnotenAusgeben(const TKiroXMLKnoten& Knoten, QByteArray& Ziel) {
  QString zeile = u'<' + Knoten.Name;
  for (const TParse& a : Knoten.Attribute) zeile += u' ' + a.Kennung + QStringLiteral("=\"") + TKiroXML::Maskieren(a.Wert) + u'"';
  const bool leer = Knoten.Unterknoten.empty() && Knoten.Kommentare.empty();
  zeile += leer ? QStringLiteral("/>\r\n") : QStringLiteral(">\r\n");
  Ziel += zeile.toUtf8();
  if (leer) return;
  // k carries over between children, so each comment is written exactly once, just before the
  // child it preceded.
  std::size_t k = 0;
  for (std::size_t i = 0; i < Knoten.Unterknoten.size(); ++i) {
    k = KommentareAusgeben(Knoten, k, i, Ziel);
    KnotenAusgeben(*Knoten.Unterknoten[i], Ziel);
  }
  // Comments that came after the last child are written here, before the end tag.
  KommentareAusgeben(Knoten, k, Knoten.Unterknoten.size(), Ziel);
  Ziel += (QStringLiteral("</") + Knoten.Name + QStringLiteral(">\r\n")).toUtf8();
}

bool TKiroXMLDatei::SpeichernDatei(const QString& Pfad, const QString& DateiName) {
  // Names may come in Windows form; the file system wants "/".
  QString name = QString(DateiName).replace(u'\\', u'/');
  QString ordner = Pfad;
  // In DokuModus, the output goes to the program folder under "_Docu/xml" with ".schema.xml"
  // added, and the three beeps signal this.
  if (Einstellungen && Einstellungen->DokuModus) {
    name = QFileInfo(name).fileName() + QStringLiteral(".schema.xml");
    Piepen(1000, 100);
    Piepen(150, 100);
    Piepen(1000, 100);
    ordner = Programmverzeichnis + QStringLiteral("_Docu/xml/");
  }
  // A relative name is joined to Pfad without a separator, so Pfad must end in "/". For example,
  // Pfad "/daten/" and name "a\b.xml" give "/daten/a/b.xml".
  const QString pfad = name.startsWith(u'/') ? name : ordner + name;
  FFehlergrund.clear();
  // A tree that may not be written is refused before the folder is opened.
  if (!Schreibbar(pfad)) return false;
  const QFileInfo info(pfad);
  // The folder is held from here to the rename: a name looked up again could lead elsewhere.
  const TDateiStand* gelesen = nullptr;
  // The call also sets gelesen, which DateiErsetzenIn receives later for its check.
  const int ordnerFd = SpeicherOrdnerOeffnen(pfad, FGesehen, gelesen);
  if (ordnerFd < 0) {
    // errno is read at once, before logging could change it.
    FFehlergrund = SystemFehlertext(errno);
    Protokollieren(FFehlergrund, Formatieren(Text(QStringLiteral("KiroXML.DateiSpeichern")), {pfad}), 2);
    return false;
  }
  // Only the last path part is used, relative to the folder held open.
  const bool ok = Schreiben(ordnerFd, QFile::encodeName(info.fileName()), pfad, gelesen);
  ::close(ordnerFd);
  return ok;
}

// This is for callers that already hold the folder open: the same checks apply, but there is no
// DokuModus redirect and no folder is opened.
bool TKiroXMLDatei::SpeichernIn(int OrdnerFd, const QByteArray& Name, const QString& Anzeige,
                                const TDateiStand* Gelesen) {
  FFehlergrund.clear();
  return Schreibbar(Anzeige) && Schreiben(OrdnerFd, Name, Anzeige, Gelesen);
}

// Every refusal ends in the general save message. A missing Kiro root and dropped text each log a
// more specific line first.
bool TKiroXMLDatei::Schreibbar(const QString& Anzeige) {
  auto fehlschlag = [&Anzeige] {
    Protokollieren(QString(), Formatieren(Text(QStringLiteral("KiroXML.DateiSpeichern")), {Anzeige}), 2);
    return false;
  };
  // Only the first top-level element could be written, and a foreign root is no data file of
  // ours: rewriting either would drop or mangle content. The same holds for a tree that lacks
  // the part of its file the reader could not get to.
  const auto& oben = pBasisKnoten->Unterknoten;
  // Schreiben writes only front(), so anything other than one root named "Kiro" would lose
  // content.
  if (oben.size() != 1 || oben.front()->Name != u"Kiro") {
    Protokollieren(QString(), Formatieren(Text(QStringLiteral("KiroXML.NichtKiro")), {Anzeige}), 2);
    return fehlschlag();
  }
  // A file read with undecodable bytes would be written back with U+FFFD in their place.
  if (FAbgeschnitten || FVerlustbehaftet) return fehlschlag();
  // Text the grammar passed over (element text) is not in the tree; the file keeps it unwritten.
  if (FTextVerworfen) {
    Protokollieren(QString(),
                   Formatieren(QStringLiteral("Datei \"%s\" enthält Text außerhalb der Attribute, bleibt unverändert"),
                               {Anzeige}),
                   2);
    return fehlschlag();
  }
  return true;
}

// The whole file is built in memory and handed to DateiErsetzenIn in one step. Any exception, such
// as running out of memory, becomes a logged failure, possibly with an empty FFehlergrund.
bool TKiroXMLDatei::Schreiben(int OrdnerFd, const QByteArray& Name, const QString& Anzeige,
                              const TDateiStand* Gelesen) {
  bool ok = false;
  try {
    QByteArray inhalt("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    // These are the base-level comments before the root, from index 0.
    const std::size_t k = KommentareAusgeben(*pBasisKnoten, 0, 0, inhalt);
    KnotenAusgeben(*pBasisKnoten->Unterknoten.front(), inhalt);
    // These are the base-level comments after the root; with a single root, their stored count is
    // 1.
    KommentareAusgeben(*pBasisKnoten, k, 1, inhalt);
    TDateiStand neu;
    ok = DateiErsetzenIn(OrdnerFd, Name, inhalt, Gelesen, &neu, &FFehlergrund);
    // The next save over it checks against what this one wrote.
    if (ok) FGesehen = GeseheneDatei(Anzeige, OrdnerFd, neu);
  } catch (...) {
    ok = false;
  }
  if (!ok) Protokollieren(FFehlergrund, Formatieren(Text(QStringLiteral("KiroXML.DateiSpeichern")), {Anzeige}), 2);
  return ok;
}

// The attribute is appended, so writing the same Kennung twice leaves both in the node.
void TKiroXMLDatei::Schreibe(TKiroXMLKnoten& Knoten, const QString& Kennung, const QString& Wert) {
  Knoten.Attribute.append(TParse{Kennung, Wert});
}

// The typed writers only format the value with TKiroXML's converter and pass it to Schreibe.
void TKiroXMLDatei::SchreibeInt(TKiroXMLKnoten& Knoten, const QString& Kennung, std::int32_t Wert) {
  Schreibe(Knoten, Kennung, TKiroXML::KonvertiereInt(Wert));
}

void TKiroXMLDatei::SchreibeInt(TKiroXMLKnoten& Knoten, const QString& Kennung, std::int64_t Wert) {
  Schreibe(Knoten, Kennung, TKiroXML::KonvertiereInt(Wert));
}

void TKiroXMLDatei::SchreibeD3DColor(TKiroXMLKnoten& Knoten, const QString& Kennung, std::uint32_t Wert) {
  Schreibe(Knoten, Kennung, TKiroXML::KonvertiereD3DColor(Wert));
}

void TKiroXMLDatei::SchreibeFloat(TKiroXMLKnoten& Knoten, const QString& Kennung, float Wert) {
  Schreibe(Knoten, Kennung, TKiroXML::KonvertiereFloat(Wert));
}

void TKiroXMLDatei::SchreibeFloat6(TKiroXMLKnoten& Knoten, const QString& Kennung, float Wert) {
  Schreibe(Knoten, Kennung, TKiroXML::KonvertiereFloat6(Wert));
}

void TKiroXMLDatei::SchreibeBool(TKiroXMLKnoten& Knoten, const QString& Kennung, bool Wert) {
  Schreibe(Knoten, Kennung, TKiroXML::KonvertiereBool(Wert));
}

void TKiroXMLDatei::SchreibeZeitDatum(TKiroXMLKnoten& Knoten, const QString& Kennung, double Wert,
                                      bool Millisekunden) {
  Schreibe(Knoten, Kennung, TKiroXML::KonvertiereZeitDatum(Wert, Millisekunden));
}

// The result is false only when the first top-level element is not named "Kiro". If the Kiro
// element's first child is not Info, the result is true and nothing is added. Autoren is appended
// to, never cleared.
bool TKiroXMLDatei::KiroAutorenAuslesen(TAutoren& Autoren) const {
  const auto& oben = pBasisKnoten->Unterknoten;
  if (oben.empty() || oben.front()->Name != u"Kiro") return false;
  const TKiroXMLKnoten& kiro = *oben.front();
  if (kiro.Unterknoten.empty() || kiro.Unterknoten.front()->Name != u"Info") return true;
  for (const auto& eintrag : kiro.Unterknoten.front()->Unterknoten) {
    if (eintrag->Name != u"AutorEintrag") continue;
    // An AutorEintrag without attributes still adds one author with default values. When an
    // attribute repeats, the later one wins.
    TAutor autor;
    for (const TParse& a : eintrag->Attribute) {
      if (a.Kennung == u"AutorID")
        autor.AutorID = StrToIntSicher(a.Wert);
      else if (a.Kennung == u"AutorName")
        autor.Name = a.Wert;
      else if (a.Kennung == u"AutorEmail")
        autor.eMail = a.Wert;
      else if (a.Kennung == u"AutorAufwand")
        autor.AufwandAlt = float(StrToFloatPunkt(a.Wert));
      else if (a.Kennung == u"AutorAufwandPunkte")
        autor.AufwandPunkte = float(StrToFloatPunkt(a.Wert));
      else if (a.Kennung == u"AutorAufwandStunden")
        autor.AufwandStunden = float(StrToFloatPunkt(a.Wert));
      else if (a.Kennung == u"AutorBeschreibung")
        autor.Bemerkung = a.Wert;
      else if (a.Kennung == u"AutorLizenz")
        autor.Lizenz = TLizenz(std::uint8_t(StrToIntSicher(a.Wert) & 0xFF));
    }
    // Only the low 8 bits of AutorLizenz are kept, so 257 gives 1.
    Autoren.append(autor);
  }
  return true;
}

}  // namespace kiro
