// Saves and moves keep what the file system holds, as a property over generated file states.
// Each state takes a value on every axis: the kind of file (a regular file, a FIFO, a device
// node, a symbolic link, a second hard link), its mode, owner and group, ACL and extended
// attributes, its storage (sparse, on a file system of its own, its folder swapped for a link
// during the run), and other programs (one that changes it during the run, temporaries of other
// live runs beside it); the operations run as root or as an ordinary user. Each operation (the
// tree's save, the typed save, the reference update with and without the index, a move within
// one file system and one to another) must end in one of two ways: it keeps what "mv" and
// "sed -i" keep, writes nothing outside the folder it was given and widens no permission; or it
// fails with a line naming the file and leaves everything as it was.
#include "support/Ablage.h"

#include "foundation/Kern.h"
#include "foundation/Ordner.h"
#include "testsupport/AlsNutzer.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

// Readable failures: texts as text, not as 2-byte objects.
inline void PrintTo(const QString& Text, std::ostream* Aus) { *Aus << '"' << Text.toStdString() << '"'; }

using namespace kiro;
using kiro::test::Ablage;
using kiro::test::kDatei;
using kiro::test::TAblage;
using kiro::test::TBeobachter;
using kiro::test::TTmpfs;
using kiro::test::TVorgang;

namespace {

constexpr unsigned kNutzer = test::kNutzerKennung;

// One generated state of the data file "Strecken/R/ref.ls3".
struct TZustand {
  char Art = '-';  // '-' file, 'p' FIFO, 'c' device node, 'l' link to a file outside, 'h' second hard link
  unsigned Modus = 0644;
  unsigned Besitzer = 0, Gruppe = 0;
  int Acl = 0;                    // 0 none, 1 a named user, 2 a named user and a named group
  int Attribute = 0;              // how many extended attributes
  bool OrdnerAcl = false;         // its folder gives new files an ACL entry of its own (a default ACL)
  bool Duenn = false;             // a hole of 1 MiB at its end
  bool EigeneMount = false;       // its folder is a file system of its own
  // Its folder is swapped for a link to a folder outside during the run: 1 just before the
  // rename, 2 once the file is read (for a save: between its load and its save).
  int Vertauscht = 0;
  int Fremd = 0;                  // another program changes it during the run: 1 in place, 2 by a new file
  bool FremdeTemporaere = false;  // temporaries of other live runs lie beside it
  bool AlsNutzer = false;         // the operation runs as an ordinary user

  std::string Text() const {
    char t[200];
    std::snprintf(t, sizeof t, "kind %c, mode %o, %u:%u, acl %d, attributes %d%s%s%s%s%s%s%s", Art, Modus, Besitzer,
                  Gruppe, Acl, Attribute, OrdnerAcl ? ", folder's default acl" : "", Duenn ? ", sparse" : "",
                  EigeneMount ? ", own file system" : "",
                  Vertauscht == 1   ? ", folder swapped before the rename"
                  : Vertauscht == 2 ? ", folder swapped after the read"
                                    : "",
                  Fremd == 1   ? ", changed in place"
                  : Fremd == 2 ? ", replaced by another program"
                               : "",
                  FremdeTemporaere ? ", other runs' temporaries" : "", AlsNutzer ? ", as user 65534" : "");
    return t;
  }
};

// What one path holds.
struct TEintrag {
  TAblage Ablage;
  QByteArray Inhalt;  // a file's bytes, a link's target
  blkcnt_t Bloecke = 0;
  bool operator==(const TEintrag& B) const { return Ablage == B.Ablage && Inhalt == B.Inhalt; }
};

void PrintTo(const TEintrag& E, std::ostream* Aus) {
  test::PrintTo(E.Ablage, Aus);
  *Aus << " \"" << E.Inhalt.left(60).toStdString() << (E.Inhalt.size() > 60 ? "…" : "") << "\" (" << E.Inhalt.size()
       << " bytes)";
}

// Every path below the test's folder (links not followed, mounts entered) but the script file
// and this process's own temporaries, which none may leave.
std::map<QString, TEintrag> Schnappschuss(const QString& Wurzel, QStringList* EigeneTemporaere) {
  const QString eigen = test::Tempdatei(::getpid(), 0).chopped(1);  // up to "<pid>."
  std::map<QString, TEintrag> alle;
  QDirIterator it(Wurzel, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString pfad = it.next();
    const QString name = it.fileName();
    if (name.startsWith(eigen)) {
      if (EigeneTemporaere) *EigeneTemporaere << pfad;
      continue;
    }
    if (pfad == Wurzel + QStringLiteral("s.script.xml")) continue;
    TEintrag e;
    e.Ablage = Ablage(pfad);
    if (e.Ablage.Art == '-') e.Inhalt = test::Lesen(pfad);
    if (e.Ablage.Art == 'l') e.Inhalt = QFile::encodeName(QFileInfo(pfad).symLinkTarget());
    struct stat st {};
    if (::lstat(QFile::encodeName(pfad).constData(), &st) == 0) e.Bloecke = st.st_blocks;
    alle[pfad.mid(Wurzel.size())] = e;
  }
  return alle;
}

// No permission is wider than it was, nor narrower than it must be: a save or copy by an
// ordinary user makes the file its own, and a group it could not keep gets what its members had
// before as others, never more than the old group had.
void NichtsErweitert(const TAblage& Vorher, const TAblage& Nachher, bool AlsNutzer) {
  if (!AlsNutzer) {
    EXPECT_EQ(Nachher, Vorher);
    return;
  }
  EXPECT_EQ(Nachher.Xattr, Vorher.Xattr);
  EXPECT_TRUE(Nachher.Besitzer == Vorher.Besitzer || Nachher.Besitzer == kNutzer);
  EXPECT_EQ(Nachher.Modus & 07, Vorher.Modus & 07) << "others";
  if (Nachher.Besitzer != Vorher.Besitzer) {
    EXPECT_EQ(Nachher.Modus & 04000, 0u) << "set-user-id of another owner";
  }
  if (Nachher.Gruppe == Vorher.Gruppe) {
    EXPECT_EQ(Nachher.Modus & 0777, Vorher.Modus & 0777);
    EXPECT_EQ(Nachher.AclText, Vorher.AclText);
  } else if (Vorher.AclText.isEmpty()) {
    EXPECT_EQ(Nachher.Modus & 02070, Vorher.Modus & 070 & ((Vorher.Modus & 07) << 3)) << "a group it was not meant for";
  } else {
    EXPECT_EQ(Nachher.AclText,
              QString(Vorher.AclText)
                  .replace(QRegularExpression(QStringLiteral("group::...")), QStringLiteral("group::---")));
  }
}

class AblageEigenschaft : public ::testing::Test, public test::TAblageLauf {
 protected:
  // Runs a stretch as root again inside an operation run as the user: the test's own hands.
  static void AlsRoot(const std::function<void()>& Tun) {
    const uid_t vorher = ::geteuid();
    if (vorher != 0) {
      ASSERT_EQ(::seteuid(0), 0);
      ASSERT_EQ(::setegid(0), 0);
    }
    Tun();
    if (vorher != 0) {
      ASSERT_EQ(::setegid(kNutzer), 0);
      ASSERT_EQ(::seteuid(kNutzer), 0);
    }
  }

  // Lays out the state: the file, the file it names, a folder outside with a file of the same name.
  void Anlegen(const TZustand& Z) {
    const bool root = ::geteuid() == 0;
    const unsigned offen = Z.AlsNutzer ? 0777 : 0755;
    D(QStringLiteral("Strecken/A/x.ls3"), "<Kiro>\r\n</Kiro>\r\n");
    ASSERT_TRUE(QDir().mkpath(P(QStringLiteral("Strecken/R"))));
    if (Z.EigeneMount) {
      FMount.emplace(P(QStringLiteral("Strecken/R")), "size=8m");
      ASSERT_TRUE(FMount->Gemountet()) << FMount->Grund();
    }
    for (const QString& o : {U.Ordner.Pfad(), Datenverzeichnis, P(QStringLiteral("Strecken")),
                             P(QStringLiteral("Strecken/R")), P(QStringLiteral("Strecken/A"))})
      ASSERT_EQ(::chmod(QFile::encodeName(o).constData(), offen), 0);
    U.Ordner.Schreiben(QStringLiteral("aussen/ref.ls3"), "AUSSEN");
    const QString datei = Datei();
    const QByteArray n = QFile::encodeName(datei);
    switch (Z.Art) {
      case '-':
      case 'h': {
        const QString echt = Z.Art == '-'    ? datei
                             : Z.EigeneMount ? P(QStringLiteral("Strecken/R/H/zweit.ls3"))
                                             : U.Ordner / QStringLiteral("aussen/zweit.ls3");
        U.Ordner.Schreiben(echt.mid(U.Ordner.Pfad().size()), kDatei);
        if (Z.Duenn) {
          ASSERT_EQ(::truncate(QFile::encodeName(echt).constData(), kDatei.size() + (1 << 20)), 0);
        }
        if (Z.Art == 'h') {
          ASSERT_EQ(::link(QFile::encodeName(echt).constData(), n.constData()), 0);
        }
        break;
      }
      case 'p':
        ASSERT_EQ(::mkfifo(n.constData(), 0600), 0);
        break;
      case 'c':
        if (root) {
          ASSERT_EQ(::mknod(n.constData(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
        } else {
          ASSERT_EQ(::mkfifo(n.constData(), 0600), 0);
        }
        break;
      case 'l':
        ASSERT_TRUE(QFile::link(U.Ordner.Schreiben(QStringLiteral("aussen/ziel.ls3"), kDatei), datei));
        break;
    }
    if (Z.Art != 'l') {
      if (root) {
        ASSERT_EQ(::lchown(n.constData(), Z.Besitzer, Z.Gruppe), 0);
      }
      ASSERT_EQ(::chmod(n.constData(), Z.Modus), 0);
      if (Z.Acl >= 1) test::AclSetzen(datei, QStringLiteral("u:65534:rw"));
      if (Z.Acl >= 2) test::AclSetzen(datei, QStringLiteral("g:65534:r"));
    }
    if (Z.Art == '-' || Z.Art == 'h') {
      if (Z.Attribute >= 1) test::AttributSetzen(datei, "user.kiro", "Wert");
      if (Z.Attribute >= 2) test::AttributSetzen(datei, "user.binaer", std::string("\0\x01\xFF", 3));
    }
    if (Z.OrdnerAcl) {
      const QString aus = test::Werkzeug(
          QStringLiteral("setfacl"),
          {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:65534:rwx"), P(QStringLiteral("Strecken/R"))});
      ASSERT_FALSE(aus.startsWith(u'<')) << aus.toStdString();
    }
    if (Z.FremdeTemporaere) {
      // A run whose process lives (pid 1 lives wherever it is asked), and one of another pid
      // namespace, whose process no run here can ask about.
      U.Ordner.Schreiben(P(QStringLiteral("Strecken/R/")).mid(U.Ordner.Pfad().size()) + test::Tempdatei(1, 7), "lebt");
      QStringList anders = test::Tempdatei(test::BeendeterProzess(), 0).split(u'-');
      anders[3] = QStringLiteral("4026530001");
      U.Ordner.Schreiben(P(QStringLiteral("Strecken/R/")).mid(U.Ordner.Pfad().size()) + anders.join(u'-'), "anderswo");
    }
  }

  // Where the file is now: in the folder the run holds, which a swap has renamed.
  QString Hier() const {
    return P(FVertauscht ? QStringLiteral("Strecken/R.alt/ref.ls3") : QStringLiteral("Strecken/R/ref.ls3"));
  }

  void Vertauschen() {
    ASSERT_EQ(::rename(QFile::encodeName(P(QStringLiteral("Strecken/R"))).constData(),
                       QFile::encodeName(P(QStringLiteral("Strecken/R.alt"))).constData()),
              0);
    ASSERT_TRUE(QFile::link(U.Ordner / QStringLiteral("aussen"), P(QStringLiteral("Strecken/R"))));
    FVertauscht = true;
  }

  void Aendern(int Wie) {
    const QByteArray fremd = kDatei + "<!-- das andere Programm -->\r\n";
    if (Wie == 1) {
      QFile f(Hier());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.errorString().toStdString();
      f.write(fremd);
    } else {
      // Written beside it and renamed over it, as an editor saves.
      const QString neu = U.Ordner.Schreiben(Hier().mid(U.Ordner.Pfad().size()) + QStringLiteral(".neu"), fremd);
      ASSERT_EQ(::rename(QFile::encodeName(neu).constData(), QFile::encodeName(Hier()).constData()), 0);
    }
    FGeaendert = true;
  }

  void Pruefen(const TZustand& Z, TVorgang V);

  std::optional<TTmpfs> FMount;
  bool FVertauscht = false;
  bool FGeaendert = false;
};

void AblageEigenschaft::Pruefen(const TZustand& Z, TVorgang V) {
  FVertauscht = FGeaendert = false;
  Anlegen(Z);
  if (HasFatalFailure()) return;
  const bool speichern = V == TVorgang::Baum || V == TVorgang::Typ;
  const bool verweise = V == TVorgang::Verweise || V == TVorgang::VerweiseMitIndex;
  const QString wurzel = U.Ordner.Pfad();
  const QString neu = Ziel(V).mid(wurzel.size());
  // The state as it stands when the operation is left alone: after the test's own last hand,
  // without the folders the operation itself is making for its new place.
  std::map<QString, TEintrag> grundlage = Schnappschuss(wurzel, nullptr);
  const auto neueGrundlage = [&] {
    std::map<QString, TEintrag> jetzt = Schnappschuss(wurzel, nullptr);
    for (auto e = jetzt.begin(); e != jetzt.end();)
      e = !grundlage.count(e->first) && neu.startsWith(e->first + u'/') ? jetzt.erase(e) : std::next(e);
    grundlage = std::move(jetzt);
  };

  // Another program, and the swap, act at the last moment before the file's rename; the swap
  // of the walk's folder when the run stands at the file, its folder open.
  const TBeobachter beobachter([&](int, const std::string& Name) {
    if (QString::fromStdString(Name).section(u'/', -1) != QStringLiteral("ref.ls3") || FGeaendert) return;
    AlsRoot([&] {
      if (Z.Vertauscht != 0 && !FVertauscht && !verweise) Vertauschen();
      // A rename takes the file whole, with whatever another program wrote: nothing to lose.
      if (Z.Fremd != 0 && V != TVorgang::VerschiebenHier) Aendern(Z.Fremd);
      neueGrundlage();
    });
  });
  int meldungen = 0;
  Status.BeiText = [&] {
    if (Z.Vertauscht == 0 || FVertauscht || !Status.Texte.last().endsWith(QStringLiteral("Strecken/R/ref.ls3"))) return;
    if (++meldungen != (V == TVorgang::VerweiseMitIndex ? 2 : 1)) return;
    AlsRoot([&] {
      Vertauschen();
      neueGrundlage();
    });
  };

  {
    std::optional<test::TAlsBenutzer> nutzer;
    if (Z.AlsNutzer) nutzer.emplace();
    // A save reads the file first: the swap may come before it writes.
    Ausfuehren(V, [&] {
      if (Z.Vertauscht != 2 || !speichern) return;
      AlsRoot([&] {
        Vertauschen();
        neueGrundlage();
      });
    });
  }
  Status.BeiText = {};
  QStringList eigene;
  const std::map<QString, TEintrag> ende = Schnappschuss(U.Ordner.Pfad(), &eigene);
  EXPECT_TRUE(eigene.isEmpty()) << "temporaries left: " << eigene.join(u' ').toStdString();
  const QString zeilen = (Ansicht.Zeilen + Log.Zeilen()).join(u'\n');
  SCOPED_TRACE(zeilen.toStdString());
  // The other program's change is never lost: what would have overwritten it fails.
  if (FGeaendert) {
    EXPECT_FALSE(Ergebnis) << "another program's change was overwritten";
  }

  const QString quelle = Hier().mid(wurzel.size());
  if (!Ergebnis) {
    // The reference update does not enter a file system mounted inside the data folder: its line
    // names that folder.
    EXPECT_TRUE(zeilen.contains(QStringLiteral("ref.ls3")) ||
                (verweise && zeilen.contains(QStringLiteral("Strecken/R: Verweise nicht umgeschrieben"))))
        << "no line names the file or its folder";
    EXPECT_EQ(ende, grundlage) << "a failed operation left a change";
    return;
  }
  // Done: the given file (and for a move its new place) may change as the operation says; every
  // other path is as it was.
  for (const auto& [pfad, vorher] : grundlage) {
    if (pfad == quelle || pfad == neu) continue;
    const auto e = ende.find(pfad);
    EXPECT_TRUE(e != ende.end() && e->second == vorher) << "changed outside the operation: " << pfad.toStdString();
  }
  // A move makes the folders of its new place.
  for (const auto& [pfad, nachher] : ende)
    EXPECT_TRUE(grundlage.count(pfad) || pfad == neu || pfad == quelle ||
                (nachher.Ablage.Art == 'd' && neu.startsWith(pfad + u'/')))
        << "made outside the operation: " << pfad.toStdString();
  const auto vorher = grundlage.find(quelle);
  ASSERT_TRUE(vorher != grundlage.end());
  if (speichern || verweise) {
    const auto nachher = ende.find(quelle);
    ASSERT_TRUE(nachher != ende.end());
    if (nachher->second == vorher->second) return;  // left as it was (a reference update that had nothing to do)
    ASSERT_EQ(nachher->second.Ablage.Art, '-');
    NichtsErweitert(vorher->second.Ablage, nachher->second.Ablage, Z.AlsNutzer);
    return;
  }
  // A move: the file is at its new place with everything it held, and gone from the old one.
  EXPECT_FALSE(ende.count(quelle)) << "the source is still there";
  const auto nachher = ende.find(neu);
  ASSERT_TRUE(nachher != ende.end()) << "the file is not at its new place";
  EXPECT_EQ(nachher->second.Inhalt, vorher->second.Inhalt);
  EXPECT_EQ(nachher->second.Ablage.Art, vorher->second.Ablage.Art);
  if (vorher->second.Ablage.Art == '-') {
    NichtsErweitert(vorher->second.Ablage, nachher->second.Ablage, Z.AlsNutzer);
    if (Z.Duenn) {
      EXPECT_LE(nachher->second.Bloecke, vorher->second.Bloecke + 8) << "the holes were written out";
    }
  }
}

TEST_F(AblageEigenschaft, JederVorgangBehaeltWasDieAblageHaeltOderScheitertMitEinerZeile) {
  const bool root = ::geteuid() == 0;
  std::optional<TTmpfs> programm;
  if (root) {
    programm.emplace(Programmverzeichnis, "size=32m");
    ASSERT_TRUE(programm->Gemountet()) << programm->Grund();
    ASSERT_EQ(::chmod(QFile::encodeName(Programmverzeichnis).constData(), 0777), 0);
  }
  // Regular files (a second hard link among them) most: they are what saves and moves write.
  const char arten[] = {'-', 'h', 'p', '-', 'c', 'h', 'l', '-'};
  const unsigned modi[] = {0600, 0640, 0644, 0660, 0664, 0444, 0604, 02664};
  const unsigned besitz[][2] = {{0, 0}, {kNutzer, kNutzer}, {0, kNutzer}, {kNutzer, 0}};
  const TVorgang vorgaenge[] = {TVorgang::Baum,
                                TVorgang::Typ,
                                TVorgang::Verweise,
                                TVorgang::VerweiseMitIndex,
                                TVorgang::VerschiebenHier,
                                TVorgang::VerschiebenAnderswohin};
  QRandomGenerator zufall(44);
  constexpr int kZustaende = 80;
  for (int i = 0; i < kZustaende; ++i) {
    TZustand z;
    z.Art = arten[i % 8];
    z.Modus = modi[zufall.bounded(8)];
    const unsigned* b = besitz[root ? zufall.bounded(4) : 0];
    z.Besitzer = root ? b[0] : ::geteuid();
    z.Gruppe = root ? b[1] : ::getegid();
    z.Acl = zufall.bounded(3);
    z.Attribute = zufall.bounded(3);
    z.OrdnerAcl = zufall.bounded(4) == 0;
    z.Duenn = zufall.bounded(4) == 0;
    z.EigeneMount = root && zufall.bounded(5) == 0;
    // A mount point cannot be renamed; its folder is not swapped.
    z.Vertauscht = !z.EigeneMount && zufall.bounded(3) == 0 ? 1 + int(zufall.bounded(2)) : 0;
    z.Fremd = zufall.bounded(4) == 0 ? 1 + zufall.bounded(2) : 0;
    z.FremdeTemporaere = zufall.bounded(2) == 0;
    z.AlsNutzer = root && zufall.bounded(3) == 0;
    for (const TVorgang v : vorgaenge) {
      SCOPED_TRACE(std::string(test::VorgangName(v)) + ": " + z.Text());
      FMount.reset();
      Leeren();
      QDir(U.Ordner / QStringLiteral("aussen")).removeRecursively();
      Pruefen(z, v);
      if (HasFailure()) return;  // one state that breaks the promise is enough to see
    }
  }
  FMount.reset();
}

}  // namespace
