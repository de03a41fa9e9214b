// The promise of "Verschieben" over generated trees and scripts: every file that may still name
// the old path is rewritten or has its line in the script's view, the run ends, and nothing
// outside the data folder changes. Each tree takes a value on every axis at once: how names are
// written, what stands at a path, where it stands, the move's state, the versioned mode, and a
// cancel at any step.
#include "components/Anzeigen.h"
#include "datafiles/Abbruch.h"
#include "datafiles/KiroXMLDatei.h"
#include "datafiles/KiroXMLKnoten.h"
#include "datafiles/KiroXMLObjekt.h"
#include "datafiles/Script.h"
#include "support/FarbAnsicht.h"
#include "support/RohDatei.h"
#include "support/Testdatei.h"
#include "support/Werte.h"

#include "foundation/Ansi.h"
#include "foundation/KiroTypen.h"
#include "foundation/Konvertierung.h"
#include "foundation/Meldung.h"
#include "foundation/Ordner.h"
#include "foundation/Pfade.h"
#include "foundation/Programmlauf.h"
#include "testsupport/AlsNutzer.h"
#include "testsupport/Protokollfaenger.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QChar>
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace kiro;
using kiro::test::RohLesen;
using kiro::test::Werte;
using kiro::test::RohSchreiben;
using kiro::test::TFarbAnsicht;

namespace {

constexpr const char* kUnbezogen = "Strecken\\Q\\q.ls3";

// A data file whose header names the first value and whose content names the rest, in one of
// the encodings the product's files come in (UTF-8 with its mark, Windows-1252, UTF-16).
QByteArray Datendatei(const QStringList& Werte, int Kodierung) {
  QString text = QStringLiteral("<Kiro>\r\n<Info Version=\"A.2\">\r\n");
  if (!Werte.isEmpty()) text += QStringLiteral("<Datei Dateiname=\"") + Werte[0] + QStringLiteral("\"/>\r\n");
  text += QStringLiteral("</Info>\r\n<Landschaft>\r\n");
  for (qsizetype w = 1; w < Werte.size(); ++w)
    text += QStringLiteral("<Teil Dateiname=\"") + Werte[w] + QStringLiteral("\"/>\r\n");
  text += QStringLiteral("</Landschaft>\r\n</Kiro>\r\n");
  if (Kodierung == 1) return NachAnsi(text);
  if (Kodierung == 2) {
    const QString voll = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n") + text;
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(voll.utf16()), voll.size() * 2);
  }
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + text.toUtf8();
}

// Every folder of Pfad, by the bytes of its name (a name that is no UTF-8 survives no text).
void Ordner(const QByteArray& Pfad) {
  for (qsizetype p = Pfad.indexOf('/', 1); p >= 0; p = Pfad.indexOf('/', p + 1))
    ::mkdir(Pfad.left(p).constData(), 0755);
  ::mkdir(Pfad.constData(), 0755);
}

// What bears a data file's name but is none: a FIFO, a socket, a device, a link to an endless one.
void Sonderdatei(const QByteArray& Pfad, int Art) {
  if (Art == 0) {
    ::mkfifo(Pfad.constData(), 0644);
  } else if (Art == 1) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (std::size_t(Pfad.size()) < sizeof a.sun_path) {
      std::memcpy(a.sun_path, Pfad.constData(), std::size_t(Pfad.size()));
      ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    ::close(s);
  } else if (Art == 2) {
    ::mknod(Pfad.constData(), S_IFCHR | 0666, makedev(1, 3));
  } else {
    ::symlink("/dev/zero", Pfad.constData());
  }
}

bool Da(const QByteArray& Pfad) {
  struct stat st {};
  return ::lstat(Pfad.constData(), &st) == 0;
}

// Every entry below Ordner with what it is: a file's bytes, a link's target, a folder.
void Schnappschuss(const QByteArray& Ordner, const QByteArray& Rel, std::map<QByteArray, QByteArray>& Bild) {
  DIR* d = ::opendir((Ordner + Rel).constData());
  if (!d) return;
  std::vector<QByteArray> namen;
  while (const dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) namen.emplace_back(e->d_name);
  ::closedir(d);
  for (const QByteArray& n : namen) {
    const QByteArray rel = Rel + n;
    struct stat st {};
    if (::lstat((Ordner + rel).constData(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Bild[rel] = "ordner";
      Schnappschuss(Ordner, rel + '/', Bild);
    } else if (S_ISLNK(st.st_mode)) {
      char ziel[4096];
      const ssize_t l = ::readlink((Ordner + rel).constData(), ziel, sizeof ziel);
      Bild[rel] = "link:" + QByteArray(ziel, std::max<ssize_t>(l, 0));
    } else {
      Bild[rel] = "datei:" + RohLesen(Ordner + rel) + ':' + QByteArray::number(st.st_mode & 07777);
    }
  }
}

// Ends the test program, naming the tree, when a run does not end: a hang is the failure.
class TWaechter {
 public:
  TWaechter(quint32 Seed, std::chrono::seconds Frist)
      : FFaden([this, Seed, Frist] {
          std::unique_lock<std::mutex> sperre(FSperre);
          if (!FEnde.wait_for(sperre, Frist, [this] { return FFertig; })) {
            std::fprintf(stderr, "tree %u: the run did not end within %lld s\n", Seed,
                         static_cast<long long>(Frist.count()));
            std::_Exit(1);
          }
        }) {}
  ~TWaechter() {
    {
      std::lock_guard<std::mutex> sperre(FSperre);
      FFertig = true;
    }
    FEnde.notify_all();
    FFaden.join();
  }

 private:
  std::mutex FSperre;
  std::condition_variable FEnde;
  bool FFertig = false;
  std::thread FFaden;
};

struct TStatus : IStatusAnzeige {
  void SimpleTextSetzen(const QString&) override {}
};

bool Svn(const QString& Ordner, QStringList Parameter, QString* Ausgabe = nullptr) {
  Parameter.insert(1, QStringLiteral("--non-interactive"));
  TProgrammOptionen o;
  o.FehlschlagMelden = false;
  const TProgrammErgebnis e = ProgrammAusfuehren(Ordner, QStringLiteral("svn"), Parameter, o);
  if (Ausgabe) *Ausgabe = e.Ausgabe;
  return e.Erfolg;
}

// A Windows name with its separators written at random as "\" or "/".
QString Trenner(QString Name, QRandomGenerator& Zufall) {
  for (QChar& c : Name)
    if (c == u'\\' && Zufall.bounded(2)) c = u'/';
  return Name;
}
// The letters a to z in a random case: the comparison folds only those.
QString Gemischt(QString Name, QRandomGenerator& Zufall) {
  for (QChar& c : Name)
    if (c.unicode() < 128 && c.isLetter() && Zufall.bounded(2)) c = c.isUpper() ? c.toLower() : c.toUpper();
  return Name;
}
QString Umgedreht(QString Name) {
  for (QChar& c : Name)
    if (c.unicode() < 128 && c.isLetter()) c = c.isUpper() ? c.toLower() : c.toUpper();
  return Name;
}

// One referring place of a generated tree.
struct TOrt {
  QByteArray Pfad;    // where the walk finds it after the run
  QByteArray Vorher;  // its bytes before the run
  QStringList Werte;  // the values as written (a link: those of what it leads to)
  bool Link = false;  // a link that leads out of the data folder
};

class ScriptVerlinkungEigenschaft : public ::testing::Test {
 protected:
  void SetUp() override {
    FAltHome = qgetenv("HOME");
    MeldungZeigenHookSetzen([this](const TMeldungsBox& b) {
      Boxen << b.Text;
      return mrOk;
    });
  }
  void TearDown() override {
    MeldungZeigenHookSetzen({});
    qputenv("HOME", FAltHome);
    AbbruchObjekt = nullptr;
  }
  kiro::test::TOrdnerUmgebung U;  // puts the global folders back afterwards
  kiro::test::TProtokollFaenger Log;
  QStringList Boxen;
  QByteArray FAltHome;
};

TEST_F(ScriptVerlinkungEigenschaft, JedeVerweisendeDateiIstUmgeschriebenOderGemeldet) {
  const bool svnDa =
      !QStandardPaths::findExecutable("svn").isEmpty() && !QStandardPaths::findExecutable("svnadmin").isEmpty();
  const bool root = ::geteuid() == 0;
  const QByteArray ordnerTeile[] = {"A", "a", "@at", "-minus", "r\xFF", "b\\s", "\303\234ber", "ueber"};
  const QByteArray dateiTeile[] = {"d", "D", "@d", "-d", "n\xFE", "x\\y", "\xC3\xA4", "q@r"};
  const char* alteOrdner[] = {"A", "@at", "\303\234ber", "a"};
  const char* alteNamen[] = {"x.ls3", "-x.ls3", "@x@.ls3", "Signal.ls3"};
  int gezogenZaehler = 0, gemeldetZaehler = 0;
  for (quint32 seed = 1; seed <= 72; ++seed) {
    SCOPED_TRACE(seed);
    QRandomGenerator zufall(seed);
    kiro::test::TempOrdner wurzel;
    ASSERT_EQ(::chmod(QFile::encodeName(wurzel.Pfad()).constData(), 0755), 0);
    Datenverzeichnis = DatenverzeichnisOffiziell = wurzel / QStringLiteral("daten/");
    const QByteArray w = QFile::encodeName(wurzel.Pfad());
    const QByteArray d = w + "daten/";
    // The axes of this tree.
    const bool svn = svnDa && zufall.bounded(3) == 0;
    const bool mitIndex = zufall.bounded(2) == 1;
    const bool alsNutzer = root && zufall.bounded(4) == 0;  // an unreadable folder binds only an ordinary user
    const bool mitMount = root && zufall.bounded(2) == 1;   // a tmpfs mounted inside the data folder
    const int abbruchBei = zufall.bounded(2) == 0 ? 1 + int(zufall.bounded(16)) : 0;
    const bool nurVerschiebenVorher = zufall.bounded(3) == 0;
    // The closed folder: closed to everyone, or listable but not searchable (its names are seen,
    // its files are not), or searchable but not listable.
    const mode_t zuModi[] = {0, 0444, 0311, 0100};
    const mode_t zu = zuModi[zufall.bounded(4)];

    if (svn) {
      ASSERT_EQ(
          QProcess::execute(QStringLiteral("svnadmin"), {QStringLiteral("create"), wurzel / QStringLiteral("repo")}),
          0);
      ASSERT_TRUE(Svn(wurzel.Pfad(), {QStringLiteral("checkout"),
                                      QStringLiteral("file://") + wurzel / QStringLiteral("repo"), Datenverzeichnis}));
    }
    QDir().mkpath(Datenverzeichnis + QStringLiteral("Strecken/U"));
    QDir().mkpath(wurzel / QStringLiteral("home"));
    const QByteArray mount = d + "Strecken/M";
    bool gemountet = false;
    if (mitMount) {
      ::mkdir(mount.constData(), 0755);
      gemountet = ::mount("tmpfs", mount.constData(), "tmpfs", 0, "size=256k") == 0;
    }
    struct TUmount {
      QByteArray Pfad;
      bool Aktiv;
      ~TUmount() {
        if (Aktiv) ::umount2(Pfad.constData(), MNT_DETACH);
      }
    } umount{mount, gemountet};

    // The old file: its folder and name on disk, and how the script writes it.
    const QString altOrdner =
        QString::fromUtf8(gemountet && zufall.bounded(4) == 0 ? "M" : alteOrdner[zufall.bounded(4)]);
    const QString altBar = QString::fromUtf8(alteNamen[zufall.bounded(4)]);
    const QString altDisk = QStringLiteral("Strecken\\") + altOrdner + u'\\' + altBar;
    const QByteArray altPfadDisk = d + QFile::encodeName(QString(altDisk).replace(u'\\', u'/'));
    Ordner(d + "Strecken/" + QFile::encodeName(altOrdner));
    const bool zwilling = zufall.bounded(3) == 0 && Umgedreht(altBar) != altBar;
    const QString zwillingDisk = QStringLiteral("Strecken\\") + altOrdner + u'\\' + Umgedreht(altBar);
    if (zwilling)
      RohSchreiben(d + QFile::encodeName(QString(zwillingDisk).replace(u'\\', u'/')), Datendatei({kUnbezogen}, 0));
    // A twin of the old file's folder, holding a file of the old file's name: every name written
    // in another case than the disk's fits both.
    if (zufall.bounded(4) == 0 && Umgedreht(altOrdner) != altOrdner) {
      Ordner(d + "Strecken/" + QFile::encodeName(Umgedreht(altOrdner)));
      RohSchreiben(d + "Strecken/" + QFile::encodeName(Umgedreht(altOrdner)) + '/' + QFile::encodeName(altBar),
                   Datendatei({kUnbezogen}, 0));
    }
    QString altSkript = Trenner(zufall.bounded(2) ? altDisk : Gemischt(altDisk, zufall), zufall);
    const QString neuDisk = QStringLiteral("Strecken\\") +
                            (gemountet && zufall.bounded(2) ? QStringLiteral("M") : QStringLiteral("N")) +
                            QStringLiteral("\\y.ls3");
    QString neuSkript = Trenner(neuDisk, zufall);
    // A file's name ending in a separator, which names a folder: the move must refuse it whole.
    const int trennerAmEnde = int(zufall.bounded(8));
    if (trennerAmEnde == 0) altSkript += zufall.bounded(2) ? u'\\' : u'/';
    if (trennerAmEnde == 1) neuSkript += zufall.bounded(2) ? u'\\' : u'/';
    const QByteArray neuPfadDisk = d + QFile::encodeName(QString(neuDisk).replace(u'\\', u'/'));

    // Outside the data folder: what links lead to. It must keep every byte.
    const QByteArray aussen = w + "aussen/";
    Ordner(aussen + "sub");
    RohSchreiben(aussen + "o.ls3", Datendatei({altDisk, altBar}, 0));
    RohSchreiben(aussen + "sub/p.ls3", Datendatei({altDisk}, 0));

    // The referring places: files of every encoding under folders of every kind of name, links
    // out and in, hard links, and what is no file at all but bears a data file's name.
    std::vector<TOrt> orte;
    std::vector<std::size_t> dateien;  // the regular files among them
    const auto wert = [&](int Art) -> QString {
      switch (Art) {
        case 0:
          return altDisk;
        case 1:
          return Gemischt(altDisk, zufall);
        case 2:
          return Trenner(Gemischt(altDisk, zufall), zufall);
        case 3: {
          QString v = Gemischt(altDisk, zufall);
          const char* bruch[] = {"\r\n", "\n", "\r"};
          v.insert(1 + zufall.bounded(int(v.size()) - 1), QString::fromLatin1(bruch[zufall.bounded(3)]));
          return v;
        }
        case 4:
          return Gemischt(altBar, zufall);
        case 5:
          return zwilling ? zwillingDisk : altDisk;
        default:
          return QString::fromLatin1(kUnbezogen);
      }
    };
    // A working copy holds no name that is no UTF-8: the client refuses the whole folder.
    const auto teil = [&] {
      const quint32 t = zufall.bounded(svn ? 7 : 8);
      return svn && t >= 4 ? t + 1 : t;
    };
    const int anzahl = 6 + int(zufall.bounded(9));
    for (int i = 0; i < anzahl; ++i) {
      QByteArray ordner = "Strecken";
      const int lage = int(zufall.bounded(10));
      if (lage == 0)
        ordner += "/U";
      else if (lage == 1 && gemountet)
        ordner += "/M";
      else
        for (int t = 1 + int(zufall.bounded(2)); t > 0; --t) ordner += '/' + ordnerTeile[teil()];
      Ordner(d + ordner);
      const QByteArray pfad = d + ordner + '/' + dateiTeile[teil()] + '_' + QByteArray::number(i) + ".ls3";
      if (Da(pfad)) continue;
      TOrt ort;
      ort.Pfad = pfad;
      const int art = int(zufall.bounded(20));
      if (art < 14 || dateien.empty()) {
        for (int v = 1 + int(zufall.bounded(3)); v > 0; --v) ort.Werte << wert(int(zufall.bounded(7)));
        RohSchreiben(pfad, Datendatei(ort.Werte, int(zufall.bounded(3))));
        dateien.push_back(orte.size());
      } else if (art < 16) {
        ASSERT_EQ(::symlink((aussen + "o.ls3").constData(), pfad.constData()), 0);
        ort.Werte = QStringList{altDisk, altBar};
        ort.Link = true;
      } else if (art < 17) {
        const TOrt& ziel = orte[dateien[zufall.bounded(quint32(dateien.size()))]];
        ASSERT_EQ(::symlink(ziel.Pfad.constData(), pfad.constData()), 0);
        continue;  // what it leads to is a referring file of its own
      } else if (art < 18) {
        const TOrt& ziel = orte[dateien[zufall.bounded(quint32(dateien.size()))]];
        if (::link(ziel.Pfad.constData(), pfad.constData()) != 0) continue;  // across the mount
        ort.Werte = ziel.Werte;
        dateien.push_back(orte.size());
      } else {
        // A FIFO, a socket, a device, a link to an endless device: nothing to read, nothing to hang on.
        Sonderdatei(pfad, int(zufall.bounded(4)));
        continue;
      }
      orte.push_back(ort);
    }
    ASSERT_EQ(::symlink((aussen + "sub").constData(), (d + "Strecken/rausdir").constData()), 0);

    // The source: there or not, and of any kind; the target: there or not.
    const bool quelleDa = zufall.bounded(5) != 0;
    std::optional<TOrt> quelle;  // a data file that moves: it refers on from its new place
    if (quelleDa && !Da(altPfadDisk)) {
      const int art = int(zufall.bounded(svn ? 4 : 7));
      if (art == 0 || (art == 3 && dateien.empty())) {
        TOrt q;
        q.Werte = QStringList{zufall.bounded(2) ? altDisk : altBar, QString::fromLatin1(kUnbezogen)};
        RohSchreiben(altPfadDisk, Datendatei(q.Werte, 0));
        quelle = q;
      } else if (art == 1) {
        ASSERT_EQ(::symlink((aussen + "o.ls3").constData(), altPfadDisk.constData()), 0);
        TOrt q;
        q.Werte = QStringList{altDisk, altBar};
        q.Link = true;
        quelle = q;
      } else if (art == 2) {
        ::mkdir(altPfadDisk.constData(), 0755);
        RohSchreiben(altPfadDisk + "/innen.ls3", Datendatei({kUnbezogen}, 0));
      } else if (art == 3) {
        const TOrt& ziel = orte[dateien[zufall.bounded(quint32(dateien.size()))]];
        if (::link(ziel.Pfad.constData(), altPfadDisk.constData()) == 0) {
          TOrt q;
          q.Werte = ziel.Werte;
          quelle = q;
        }
      } else {
        Sonderdatei(altPfadDisk, art - 4);
      }
    }
    const int zielArt = int(zufall.bounded(10));
    Ordner(neuPfadDisk.left(neuPfadDisk.lastIndexOf('/')));
    if (zielArt < 3) RohSchreiben(neuPfadDisk, Datendatei({kUnbezogen}, 0));
    if (zielArt == 3) ::mkdir(neuPfadDisk.constData(), 0755);

    // The script: perhaps a plain move of a referring file first, then the move with its update.
    QByteArray eintraege;
    std::optional<std::size_t> vorherGezogen;
    QByteArray vorherZiel;
    if (nurVerschiebenVorher && !dateien.empty()) {
      const std::size_t i = dateien[zufall.bounded(quint32(dateien.size()))];
      const QString rel = QFile::decodeName(orte[i].Pfad.mid(d.size()));
      if (!rel.contains(u'\\') && QFile::encodeName(rel) == orte[i].Pfad.mid(d.size())) {
        vorherGezogen = i;
        // Perhaps onto the mount inside the data folder, which the update then does not enter.
        const QByteArray zielOrdner = gemountet && zufall.bounded(2) ? "M" : "B2";
        vorherZiel = d + "Strecken/" + zielOrdner + "/gezogen_" + QByteArray::number(qulonglong(i)) + ".ls3";
        eintraege += "<NurVerschieben><AlterName Dateiname=\"" + QString(rel).replace(u'/', u'\\').toUtf8() +
                     "\"/><NeuerName Dateiname=\"Strecken\\" + zielOrdner + "\\gezogen_" + QByteArray::number(qulonglong(i)) +
                     ".ls3\"/></NurVerschieben>\r\n";
      }
    }
    eintraege += "<Verschieben><AlterName Dateiname=\"" + altSkript.toUtf8() + "\"/><NeuerName Dateiname=\"" +
                 neuSkript.toUtf8() + "\"/><BasisPfad/></Verschieben>";
    const QString skript = wurzel.Schreiben(
        QStringLiteral("s.script.xml"),
        kiro::test::Dokument("<Info DateiTyp=\"VerwaltungsScript\" Version=\"A.2\" MinVersion=\"A.0\"/>",
                             (mitIndex ? QByteArray("<VerwaltungsScript IndexNoetig=\"1\">\r\n")
                                       : QByteArray("<VerwaltungsScript>\r\n")) +
                                 eintraege + "\r\n</VerwaltungsScript>"));

    QString statusVorher;
    if (svn) {
      Svn(Datenverzeichnis, {QStringLiteral("add"), QStringLiteral("--force"), QStringLiteral("--depth"),
                             QStringLiteral("infinity"), Datenverzeichnis});
      ASSERT_TRUE(Svn(Datenverzeichnis,
                      {QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("baum"), Datenverzeichnis}));
      Svn(Datenverzeichnis, {QStringLiteral("status"), Datenverzeichnis}, &statusVorher);
    }
    for (TOrt& o : orte) o.Vorher = RohLesen(o.Pfad);
    if (quelle) quelle->Vorher = RohLesen(altPfadDisk);
    if (alsNutzer) {
      QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"),
                                                  QFile::decodeName(d), wurzel / QStringLiteral("home")});
      if (gemountet) ::chown(mount.constData(), 65534, 65534);
    }
    ASSERT_EQ(::chmod((d + "Strecken/U").constData(), zu), 0);
    struct TOeffnen {
      QByteArray Pfad;
      ~TOeffnen() { ::chmod(Pfad.constData(), 0755); }
    } oeffnen{d + "Strecken/U"};
    // What the old name finds before the run: the file the update must take the references from.
    const std::optional<QString> altGefunden = SicherVerbindenOhneGrossKlein(Datenverzeichnis, altSkript);
    // Every file the old name fits in any case: a value that names none of them exactly may mean any.
    const QStringList altPassende = PassendeNamen(Datenverzeichnis, altSkript);
    const bool altWarDa = altGefunden && Da(QFile::encodeName(*altGefunden));
    std::map<QByteArray, QByteArray> aussenVorher;
    Schnappschuss(aussen, "", aussenVorher);

    TScript s;
    ASSERT_EQ(s.LadenDatei(QString(), skript, nullptr), S_OK);
    TFarbAnsicht ansicht;
    TStatus status;
    TAbbruchObjekt abbruch;
    AbbruchObjekt = &abbruch;
    // The cancel comes at the abbruchBei-th time the run lets the window handle its events: in
    // the index, in a move, while the client runs, in the walk.
    int ereignisse = 0;
    QTimer zaehler;
    zaehler.setInterval(0);
    QObject::connect(&zaehler, &QTimer::timeout, [&] {
      if (++ereignisse == abbruchBei) abbruch.Abbrechen = true;
    });
    if (abbruchBei) zaehler.start();
    Boxen.clear();
    Log.Zeilen();
    qputenv("HOME", QFile::encodeName(wurzel / QStringLiteral("home")));
    {
      std::optional<kiro::test::TAlsBenutzer> benutzer;
      if (alsNutzer) benutzer.emplace();
      TWaechter waechter(seed, std::chrono::seconds(120));
      s.Abarbeiten(&ansicht, &status, svn, true, true);
    }
    zaehler.stop();
    qputenv("HOME", FAltHome);
    const bool abgebrochen = abbruch.Abbrechen;
    AbbruchObjekt = nullptr;
    ::chmod((d + "Strecken/U").constData(), 0755);
    const QString zeilen = ansicht.Zeilen.join(u'\n');

    // Nothing outside the data folder changed.
    std::map<QByteArray, QByteArray> aussenNachher;
    Schnappschuss(aussen, "", aussenNachher);
    EXPECT_EQ(aussenNachher, aussenVorher);
    // No client run was ended by the cancel, and each box stands for a client that failed.
    const QStringList log = Log.Zeilen();
    EXPECT_TRUE(log.filter(QStringLiteral("svn abgebrochen")).isEmpty());
    EXPECT_EQ(Boxen.size(), log.filter(QRegularExpression(QStringLiteral("^2 svn .* endete mit Status"))).size())
        << zeilen.toStdString();

    // Moved, or an existing target taken as moved: then the promise holds for every place.
    const bool gezogen = altWarDa && !Da(QFile::encodeName(*altGefunden)) && Da(neuPfadDisk);
    const bool alsGezogen =
        ansicht.Zeilen.filter(QStringLiteral("F:old file missing, existing target taken as moved")).size() == 1;
    if (vorherGezogen && !Da(orte[*vorherGezogen].Pfad) && Da(vorherZiel)) orte[*vorherGezogen].Pfad = vorherZiel;
    if (quelle && gezogen) {
      quelle->Pfad = neuPfadDisk;
      orte.push_back(*quelle);
    }
    // The folders and places the view names as not rewritten (as text, as the view has them).
    QStringList gemeldet;
    for (const QString& z : ansicht.Zeilen) {
      const qsizetype ende = z.indexOf(QStringLiteral(": Verweise nicht umgeschrieben ("));
      if (z.startsWith(u"F:") && ende > 2) gemeldet << z.mid(2, ende - 2);
    }
    const auto hatZeile = [&](const QByteArray& Pfad) {
      const QString pfad = QFile::decodeName(Pfad);
      return std::any_of(gemeldet.cbegin(), gemeldet.cend(),
                         [&](const QString& g) { return pfad == g || pfad.startsWith(g + u'/'); });
    };
    const QString altSchluessel = NamensSchluessel(altSkript);
    const QString altForm = NamensForm(altSkript);
    const QString altOrdnerForm = altForm.left(altForm.lastIndexOf(u'\\') + 1);
    // Whether the value V of a file in the folder Ordner (bytes) may still name the old file: by
    // its path, or by its bare name where no file of that name lies beside it; a value that names
    // another existing file exactly (a twin in another letter case) names that one; one that fits
    // twins of the old file and none exactly may mean either (kMehrdeutig).
    constexpr int kNein = 0, kJa = 1, kMehrdeutig = 2;
    const auto nenntAlt = [&](const QString& V, const QByteArray& Ordner) {
      const QString f = NamensForm(V);
      QString ro = QFile::decodeName(Ordner.mid(d.size()));
      ro = ro.isEmpty() ? QString() : ro.replace(u'/', u'\\') + u'\\';
      QString lesart;
      if (f.contains(u'\\')) {
        if (GrossAZ(f) == altSchluessel) lesart = f;
      } else if (GrossAZ(ro + f) == altSchluessel) {
        lesart = ro + f;
      } else if (GrossAZ(altOrdnerForm + f) == altSchluessel) {
        bool daneben = false;
        for (const QString& e :
             QDir(QFile::decodeName(Ordner)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
          daneben = daneben || NamenGleich(e, f);
        if (!daneben) lesart = altOrdnerForm + f;
      }
      if (lesart.isEmpty()) return kNein;
      if (lesart == altForm) return kJa;
      const std::optional<QString> exakt = SicherVerbinden(Datenverzeichnis, lesart);
      if (exakt && exakt != altGefunden && Da(QFile::encodeName(*exakt))) return kNein;
      return altPassende.size() > 1 && exakt != altGefunden ? kMehrdeutig : kJa;
    };
    if (gezogen || alsGezogen) {
      ++gezogenZaehler;
      for (const TOrt& o : orte) {
        SCOPED_TRACE(o.Pfad.toStdString());
        const QByteArray ordner = o.Pfad.left(o.Pfad.lastIndexOf('/'));
        bool nennt = false, mehrdeutig = false;
        for (const QString& v : o.Werte) {
          const int n = nenntAlt(v, ordner);
          nennt = nennt || n != kNein;
          mehrdeutig = mehrdeutig || n == kMehrdeutig;
        }
        const QByteArray nachher = RohLesen(o.Pfad);
        if (!nennt) {
          EXPECT_EQ(nachher, o.Vorher);
          continue;
        }
        if (o.Link) {
          struct stat st {};
          EXPECT_TRUE(::lstat(o.Pfad.constData(), &st) == 0 && S_ISLNK(st.st_mode));
        }
        if (o.Link || nachher == o.Vorher) {
          EXPECT_TRUE(hatZeile(o.Pfad)) << "left without a line: " << Werte(o.Pfad).join(u'|').toStdString() << '\n'
                                        << zeilen.toStdString();
          gemeldetZaehler += hatZeile(o.Pfad);
          continue;
        }
        QStringList soll = o.Werte;
        for (QString& v : soll)
          if (nenntAlt(v, ordner) == kJa) v = NamensForm(neuSkript);
        EXPECT_EQ(Werte(o.Pfad), soll) << zeilen.toStdString();
        // A value left because it may mean a twin is said.
        if (mehrdeutig) {
          EXPECT_TRUE(hatZeile(o.Pfad)) << zeilen.toStdString();
        }
      }
    } else {
      // Nothing moved: nothing is rewritten, and unless the user cancelled, the view says why.
      for (const TOrt& o : orte) EXPECT_EQ(RohLesen(o.Pfad), o.Vorher) << o.Pfad.toStdString();
      if (!abgebrochen) {
        EXPECT_TRUE(zeilen.contains(QStringLiteral("\nF:")) || !Boxen.isEmpty()) << zeilen.toStdString();
      }
    }
    if (svn) {
      // The working copy is usable (no lock left by a cancelled client), and as it was where
      // nothing moved.
      QString statusNachher;
      EXPECT_TRUE(Svn(Datenverzeichnis, {QStringLiteral("status"), Datenverzeichnis}, &statusNachher));
      if (!gezogen && !vorherGezogen) {
        EXPECT_EQ(statusNachher, statusVorher) << zeilen.toStdString();
      }
    }
  }
  // The generator reached both outcomes the promise speaks of.
  EXPECT_GT(gezogenZaehler, 10);
  EXPECT_GT(gemeldetZaehler, 5);
}

}  // namespace
