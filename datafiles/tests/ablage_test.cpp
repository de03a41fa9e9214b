// Saves and moves keep what the file system holds and write only where they read: each case
// that showed otherwise, through the user's own path (a script file run by the engine, a typed
// data file, the whole-file tree) on real files, ACLs, attributes, mounts and namespaces.
#include "datafiles/IndexListe.h"
#include "datafiles/KiroXMLDatei.h"
#include "datafiles/KiroXMLKnoten.h"
#include "datafiles/KiroXMLObjekt.h"
#include "datafiles/Script.h"
#include "support/Ablage.h"
#include "support/FarbAnsicht.h"
#include "support/Testdatei.h"

#include "foundation/Kern.h"
#include "foundation/KiroTypen.h"
#include "foundation/Ordner.h"
#include "testsupport/AlsNutzer.h"
#include "testsupport/Protokollfaenger.h"
#include "testsupport/TempOrdner.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

// Readable failures: texts as text, not as 2-byte objects.
inline void PrintTo(const QString& Text, std::ostream* Aus) { *Aus << '"' << Text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& Text, std::ostream* Aus) { *Aus << '"' << Text.toStdString() << '"'; }

using namespace kiro;
using kiro::test::Ablage;
using kiro::test::kDatei;
using kiro::test::Lesen;
using kiro::test::TAblage;
using kiro::test::TBeobachter;
using kiro::test::TTmpfs;
using kiro::test::TVorgang;

namespace {

// The operations on real files, with a view and the log caught.
class AblageTest : public ::testing::Test, public test::TAblageLauf {};

// --- 1. A folder swapped for a link while a referring file is parsed ---

// "mv R R.alt; ln -s elsewhere R" while the run stands at R's file: the rewrite goes to the file
// that was read, through the folder the run holds, and the file of the same name elsewhere keeps
// its bytes. With the index the swap may also come while the index is built: the update then
// finds a link where the folder was, does not follow it, and says so.
TEST_F(AblageTest, VertauschterOrdnerLeitetKeinSchreibenHinaus) {
  const struct {
    const char* Fall;
    bool MitIndex;
    int Meldung;  // the status text naming R's file at which the folder is swapped
    bool Umgeschrieben;
  } faelle[] = {
      {"the walk stands at the file, its folder open", false, 1, true},
      {"the update stands at the file the index named, its folder open", true, 2, true},
      {"while the index is built", true, 1, false},
  };
  for (const auto& f : faelle) {
    for (const char* befehl : {"Verschieben", "NeuerLink"}) {
      SCOPED_TRACE(std::string(befehl) + ", " + f.Fall);
      Leeren();
      D(QStringLiteral("Strecken/A/x.ls3"));
      const QString gelesen = D(QStringLiteral("Strecken/R/ref.ls3"));
      const QString aussen = U.Ordner.Schreiben(QStringLiteral("aussen/ref.ls3"), kDatei);
      int meldungen = 0;
      Status.BeiText = [&] {
        if (!Status.Texte.last().endsWith(QStringLiteral("Strecken/R/ref.ls3")) || ++meldungen != f.Meldung) return;
        ASSERT_EQ(::rename(QFile::encodeName(P(QStringLiteral("Strecken/R"))).constData(),
                           QFile::encodeName(P(QStringLiteral("Strecken/R.alt"))).constData()),
                  0);
        ASSERT_TRUE(QFile::link(U.Ordner / QStringLiteral("aussen"), P(QStringLiteral("Strecken/R"))));
      };
      Skript(QByteArray("<") + befehl +
                 "><AlterName Dateiname=\"Strecken\\A\\x.ls3\"/>"
                 "<NeuerName Dateiname=\"Strecken\\N\\y.ls3\"/><BasisPfad/></" +
                 befehl + ">",
             f.MitIndex);
      const QString zeilen = Ansicht.Zeilen.join(u'\n');
      ASSERT_GE(meldungen, f.Meldung) << zeilen.toStdString();
      EXPECT_EQ(Lesen(aussen), kDatei) << "written outside the data folder";
      EXPECT_TRUE(test::Temporaere(aussen).isEmpty());
      EXPECT_TRUE(QFileInfo(P(QStringLiteral("Strecken/R"))).isSymLink());
      const QByteArray jetzt = Lesen(P(QStringLiteral("Strecken/R.alt/ref.ls3")));
      if (f.Umgeschrieben) {
        EXPECT_TRUE(jetzt.contains("Strecken\\N\\y.ls3")) << zeilen.toStdString();
      } else {
        EXPECT_EQ(jetzt, kDatei);
        EXPECT_TRUE(Ansicht.Zeilen.contains(QStringLiteral("F:") + gelesen +
                                            QStringLiteral(": Verweise nicht umgeschrieben (nicht lesbar)")))
            << zeilen.toStdString();
      }
    }
  }
}

// The move to another file system copies, then removes the source. Its folder, swapped for a link
// while the copy runs, leads the removal nowhere: the file of the same name outside stays, and
// the source goes from the folder the copy read it in.
TEST_F(AblageTest, VertauschterQuellordnerLeitetDasEntfernenNichtHinaus) {
  TTmpfs programm(Programmverzeichnis, "size=4m");
  if (!programm.Gemountet()) GTEST_SKIP() << "cannot mount a tmpfs: " << programm.Grund();
  D(QStringLiteral("Strecken/R/ref.ls3"));
  const QString aussen = U.Ordner.Schreiben(QStringLiteral("aussen/ref.ls3"), "AUSSEN");
  bool getauscht = false;
  const TBeobachter beobachter([&](int, const std::string&) {
    if (getauscht) return;
    getauscht = true;
    ASSERT_EQ(::rename(QFile::encodeName(P(QStringLiteral("Strecken/R"))).constData(),
                       QFile::encodeName(P(QStringLiteral("Strecken/R.alt"))).constData()),
              0);
    ASSERT_TRUE(QFile::link(U.Ordner / QStringLiteral("aussen"), P(QStringLiteral("Strecken/R"))));
  });
  const QString ziel = Ausfuehren(TVorgang::VerschiebenAnderswohin);
  ASSERT_TRUE(getauscht);
  EXPECT_EQ(Lesen(aussen), "AUSSEN") << Ansicht.Zeilen.join(u'\n').toStdString();
  EXPECT_EQ(Lesen(ziel), kDatei);
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("Strecken/R.alt/ref.ls3"))));
  EXPECT_EQ(Ansicht.Zeilen, QStringList{"G:Strecken\\R\\ref.ls3 -> ref.ls3"});
}

// Another program keeps swapping a folder of the data tree with a link to a folder outside
// while a run deletes files and folders in it and moves files out of and into it: whatever the moment,
// every file outside keeps its place and bytes.
TEST_F(AblageTest, EinStaendigVertauschterOrdnerLeitetNichtsHinaus) {
  constexpr int kDateien = 150;
  const QString aussen = U.Ordner / QStringLiteral("aussen/n/");
  QByteArray eintraege;
  for (int i = 0; i < kDateien; ++i) {
    const QByteArray n = QByteArray::number(i);
    for (const char* name : {"l", "v", "w"}) {
      U.Ordner.Schreiben(QStringLiteral("aussen/n/%1%2").arg(QLatin1String(name)).arg(i), "AUSSEN");
      D(QStringLiteral("Strecken/M/n/%1%2").arg(QLatin1String(name)).arg(i), "innen");
    }
    D(QStringLiteral("Strecken/Q/w%1").arg(i), "hinein");
    U.Ordner.Schreiben(QStringLiteral("aussen/n/d%1/x").arg(i), "AUSSEN");
    D(QStringLiteral("Strecken/M/n/d%1/x").arg(i), "innen");
    eintraege += "<Loeschen><Datei Dateiname=\"Strecken\\M\\n\\l" + n + "\"/></Loeschen>\r\n"
                 "<Loeschen><Datei Dateiname=\"Strecken\\M\\n\\d" + n + "\"/></Loeschen>\r\n"
                 "<NurVerschieben><AlterName Dateiname=\"Strecken\\M\\n\\v" + n +
                 "\"/><NeuerName Dateiname=\"Strecken\\Z\\v" + n + "\"/></NurVerschieben>\r\n"
                 "<NurVerschieben><AlterName Dateiname=\"Strecken\\Q\\w" + n +
                 "\"/><NeuerName Dateiname=\"Strecken\\M\\n\\w" + n + "\"/></NurVerschieben>\r\n";
  }
  const QByteArray ordner = QFile::encodeName(P(QStringLiteral("Strecken/M")));
  const QByteArray link = QFile::encodeName(P(QStringLiteral("Strecken/MX")));
  ASSERT_TRUE(QFile::link(U.Ordner / QStringLiteral("aussen"), P(QStringLiteral("Strecken/MX"))));
  std::atomic<bool> ende{false};
  std::atomic<long> tausch{0};
  std::thread tauscher([&] {
    while (!ende)
      if (::renameat2(AT_FDCWD, ordner.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) == 0) ++tausch;
  });
  Skript(eintraege);
  ende = true;
  tauscher.join();
  EXPECT_GT(tausch.load(), 0);
  for (int i = 0; i < kDateien; ++i)
    for (const char* name : {"l", "v", "w", "d"}) {
      const QString datei = aussen + QStringLiteral("%1%2").arg(QLatin1String(name)).arg(i) +
                            (*name == 'd' ? QStringLiteral("/x") : QString());
      ASSERT_EQ(Lesen(datei), "AUSSEN") << datei.toStdString();
    }
}

// A folder of the data tree that is itself a mount point (a folder elsewhere bound there, or a
// file system of its own) is not emptied by a delete, for good or to the trash: what it shows
// lies elsewhere. The delete fails with its line.
TEST_F(AblageTest, EinOrdnerDerSelbstEinMountIstWirdNichtGeleert) {
  for (const bool tmpfs : {false, true}) {
    for (const bool papierkorb : {false, true}) {
      SCOPED_TRACE(std::string(tmpfs ? "a tmpfs" : "a bind mount") + (papierkorb ? ", to the trash" : ", for good"));
      Leeren();
      Ansicht.Zeilen.clear();
      const QString aussen = U.Ordner.Schreiben(QStringLiteral("aussen/o.ls3"), "AUSSEN");
      const QString ordner = P(QStringLiteral("Strecken/M"));
      ASSERT_TRUE(QDir().mkpath(ordner));
      std::optional<TTmpfs> eigenes;
      if (tmpfs) {
        eigenes.emplace(ordner, "size=1m");
        if (!eigenes->Gemountet()) GTEST_SKIP() << "cannot mount a tmpfs: " << eigenes->Grund();
      } else if (::mount(QFile::encodeName(QFileInfo(aussen).path()).constData(), QFile::encodeName(ordner).constData(),
                         nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot bind a folder: " << std::strerror(errno);
      }
      const QString innen = D(QStringLiteral("Strecken/M/i.ls3"), "INNEN");
      Skript("<Loeschen><Datei Dateiname=\"Strecken\\M\"/></Loeschen>", false, !papierkorb);
      EXPECT_EQ(Fehlerzeilen(), QStringList{QStringLiteral("F:delete failed ") + ordner});
      EXPECT_EQ(Lesen(aussen), "AUSSEN");
      EXPECT_EQ(Lesen(innen), "INNEN");
      if (!tmpfs) ::umount2(QFile::encodeName(ordner).constData(), MNT_DETACH);
    }
  }
}

// --- 2. ACL and extended attributes ---

// A 0640 file with an ACL entry for another user (so its group bits show the ACL's mask, rw) and
// an extended attribute: every save and move keeps the ACL, the attribute and the mode, as
// "sed -i" and "mv" do. The named user keeps access; the owning group gains no write.
TEST_F(AblageTest, AclUndAttributeBleibenBeiJedemSpeichernUndVerschieben) {
  TTmpfs programm(Programmverzeichnis, "size=4m");
  if (!programm.Gemountet()) GTEST_SKIP() << "cannot mount a tmpfs: " << programm.Grund();
  for (const TVorgang v : {TVorgang::Baum, TVorgang::Typ, TVorgang::Verweise, TVorgang::VerschiebenHier,
                           TVorgang::VerschiebenAnderswohin}) {
    SCOPED_TRACE(test::VorgangName(v));
    Leeren();
    const QString datei = D(QStringLiteral("Strecken/R/ref.ls3"));
    ASSERT_EQ(::chmod(QFile::encodeName(datei).constData(), 0640), 0);
    test::AclSetzen(datei, QStringLiteral("u:65534:rw"));
    test::AttributSetzen(datei, "user.kiro", "Wert");
    const TAblage vorher = Ablage(datei);
    const QString getfacl = test::Acl(datei);
    ASSERT_EQ(vorher.Modus, 0660u) << "the group bits show the mask";
    ASSERT_TRUE(getfacl.contains(QStringLiteral("user:65534:rw-"))) << getfacl.toStdString();
    const QString ziel = Ausfuehren(v);
    EXPECT_TRUE(Ergebnis) << Ansicht.Zeilen.join(u'\n').toStdString() << Log.Zeilen().join(u'\n').toStdString();
    EXPECT_EQ(test::Acl(ziel), getfacl);
    EXPECT_EQ(Ablage(ziel), vorher);
    const bool verschoben = v == TVorgang::VerschiebenHier || v == TVorgang::VerschiebenAnderswohin;
    EXPECT_EQ(Lesen(ziel) == kDatei, verschoben) << "a save writes, a move keeps the bytes";
  }
}

// --- 4. Only a regular file is replaced ---

// A save onto a FIFO or a device node of that name fails with a line naming the file and the
// reason, as "sed -i" refuses it; the node stays what it was. A folder at the name fails too.
TEST_F(AblageTest, NurEineRegulaereDateiWirdErsetzt) {
  const struct {
    const char* Fall;
    char Art;
  } faelle[] = {{"a FIFO", 'p'}, {"a device node", 'c'}, {"a folder", 'd'}};
  for (const auto& f : faelle) {
    for (const bool typisiert : {false, true}) {
      SCOPED_TRACE(std::string(f.Fall) + (typisiert ? ", the typed save" : ", the tree's save"));
      Leeren();
      const QString pfad = P(QStringLiteral("x.xml"));
      const QByteArray n = QFile::encodeName(pfad);
      if (f.Art == 'p') {
        ASSERT_EQ(::mkfifo(n.constData(), 0644), 0);
      }
      if (f.Art == 'd') {
        ASSERT_EQ(::mkdir(n.constData(), 0755), 0);
      }
      if (f.Art == 'c' && ::mknod(n.constData(), S_IFCHR | 0644, ::makedev(1, 3)) != 0) {
        std::printf("no device node without root; that row is left out\n");
        continue;
      }
      bool ok;
      if (typisiert) {
        test::TTestdatei datei;
        ok = datei.SpeichernDatei(Datenverzeichnis, QStringLiteral("x.xml"), nullptr) == S_OK;
      } else {
        TKiroXMLDatei baum;
        baum.Basisknoten()->AddChild(QStringLiteral("Kiro"));
        ok = baum.SpeichernDatei(Datenverzeichnis, QStringLiteral("x.xml"));
      }
      EXPECT_FALSE(ok);
      EXPECT_EQ(Ablage(pfad).Art, f.Art);
      const QStringList zeilen = Log.Zeilen();
      const QString reason = f.Art == 'd' ? QStringLiteral("Is a directory") : QStringLiteral("Not a regular file");
      EXPECT_TRUE(zeilen.contains(QStringLiteral("2 Datei \"") + pfad +
                                  QStringLiteral("\" konnte nicht gespeichert werden (") + reason + u')'))
          << zeilen.join(u'\n').toStdString();
      EXPECT_TRUE(test::Temporaere(pfad).isEmpty());
    }
  }
}

// --- 6. Another program's change between the read and the rename ---

// Another program changes the file while the operation runs, in place (a longer file) or by
// putting a new file in its place: the save fails with a line naming the file and the reason, and
// the other program's change stays. The tree and the typed file see it between their load and
// their save; every operation sees it at the last moment, just before the rename.
TEST_F(AblageTest, DieAenderungEinesAnderenProgrammsBleibt) {
  TTmpfs programm(Programmverzeichnis, "size=4m");
  if (!programm.Gemountet()) GTEST_SKIP() << "cannot mount a tmpfs: " << programm.Grund();
  const QByteArray fremd = kDatei + "<!-- das andere Programm -->\r\n";
  const QString datei = P(QStringLiteral("Strecken/R/ref.ls3"));
  const auto anOrt = [&] {
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(fremd);
  };
  const auto ersetzt = [&] {
    const QString neu = U.Ordner.Schreiben(QStringLiteral("fremd.tmp"), fremd);
    ASSERT_EQ(::rename(QFile::encodeName(neu).constData(), QFile::encodeName(datei).constData()), 0);
  };
  const std::string grund = "Changed by another program since it was read";
  for (const TVorgang v : {TVorgang::Baum, TVorgang::Typ, TVorgang::Verweise, TVorgang::VerschiebenAnderswohin}) {
    for (const bool amEnde : {false, true}) {
      if (!amEnde && v != TVorgang::Baum && v != TVorgang::Typ) continue;
      for (const bool anDerStelle : {true, false}) {
        SCOPED_TRACE(std::string(test::VorgangName(v)) + (anDerStelle ? ", changed in place" : ", replaced") +
                     (amEnde ? ", just before the rename" : ", between load and save"));
        Leeren();
        D(QStringLiteral("Strecken/R/ref.ls3"));
        bool geaendert = false;
        const auto aendern = [&] {
          if (geaendert) return;
          geaendert = true;
          anDerStelle ? anOrt() : ersetzt();
        };
        const TBeobachter beobachter([&](int, const std::string& Name) {
          if (amEnde && QString::fromStdString(Name).endsWith(QStringLiteral("ref.ls3"))) aendern();
        });
        const QString ziel = Ausfuehren(v, amEnde ? std::function<void()>() : std::function<void()>(aendern));
        ASSERT_TRUE(geaendert);
        EXPECT_FALSE(Ergebnis);
        EXPECT_EQ(Lesen(datei), fremd);
        const QString alles = (Ansicht.Zeilen + Log.Zeilen()).join(u'\n');
        if (v == TVorgang::VerschiebenAnderswohin) {
          EXPECT_FALSE(QFileInfo::exists(ziel));
          EXPECT_TRUE(alles.contains(QStringLiteral("F:copy failed Strecken\\R\\ref.ls3 -> ref.ls3: ") +
                                     QString::fromStdString(grund)))
              << alles.toStdString();
        } else if (v == TVorgang::Verweise) {
          EXPECT_TRUE(alles.contains(QStringLiteral("F:") + datei +
                                     QStringLiteral(": Verweise nicht umgeschrieben (Schreiben fehlgeschlagen: ") +
                                     QString::fromStdString(grund) + u')'))
              << alles.toStdString();
        } else {
          EXPECT_TRUE(alles.contains(QStringLiteral("Datei \"") + datei +
                                     QStringLiteral("\" konnte nicht gespeichert werden (") +
                                     QString::fromStdString(grund) + u')'))
              << alles.toStdString();
        }
        EXPECT_TRUE(test::Temporaere(datei).isEmpty());
        EXPECT_TRUE(test::Temporaere(ziel).isEmpty());
      }
    }
  }
}

// --- 7. New folders and files take the owner of the folder above ---

// Run as root, a save under a new name into new folders of a user's data folder: the folders, the
// file and its new side file are the user's, with the folder's group, so that the user can save
// there afterwards.
TEST_F(AblageTest, NeueOrdnerUndDateienGehoerenDemBesitzerDesOrdners) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr unsigned kNutzer = test::kNutzerKennung;
  ASSERT_EQ(::chmod(QFile::encodeName(U.Ordner.Pfad()).constData(), 0755), 0);
  ASSERT_EQ(::chown(QFile::encodeName(Datenverzeichnis).constData(), kNutzer, kNutzer), 0);
  const auto speichern = [&](const QString& Name) {
    test::TTestdatei datei;
    TAutor autor;
    autor.AutorID = 7;
    autor.AufwandAlt = 2.0f;  // the effort goes to a new side file beside the data file
    datei.AutorHinzufuegen(autor);
    datei.Wert = QStringLiteral("neu");
    return datei.SpeichernDatei(Datenverzeichnis, Name, nullptr) == S_OK;
  };
  const auto baum = [&](const QString& Name) {
    TKiroXMLDatei b;
    b.Basisknoten()->AddChild(QStringLiteral("Kiro"));
    return b.SpeichernDatei(Datenverzeichnis, Name);
  };
  ASSERT_TRUE(speichern(QStringLiteral("neu/tief/x.ls3")));
  ASSERT_TRUE(baum(QStringLiteral("neu2/y.ls3")));
  for (const char* name : {"neu", "neu/tief", "neu/tief/x.ls3", "neu/tief/x.ls3.expense.xml", "neu2", "neu2/y.ls3"}) {
    SCOPED_TRACE(name);
    const TAblage a = Ablage(P(QString::fromLatin1(name)));
    EXPECT_EQ(a.Besitzer, kNutzer);
    EXPECT_EQ(a.Gruppe, kNutzer);
  }
  test::TAlsBenutzer nutzer;
  EXPECT_TRUE(speichern(QStringLiteral("neu/tief/x.ls3"))) << Log.Zeilen().join(u'\n').toStdString();
  EXPECT_TRUE(speichern(QStringLiteral("neu/tief/z.ls3"))) << Log.Zeilen().join(u'\n').toStdString();
  EXPECT_TRUE(baum(QStringLiteral("neu2/y.ls3"))) << Log.Zeilen().join(u'\n').toStdString();
}

// --- 3. Two runs in two pid namespaces ---

// The part of a run that another process plays: a typed save of "Datei" in the folder
// KIRO_ABLAGE_ORDNER; with KIRO_ABLAGE_WARTEN it says "bereit" just before its rename and waits
// for a line before it goes on.
bool AlsZweiterLauf() {
  const QByteArray ordner = qgetenv("KIRO_ABLAGE_ORDNER");
  if (ordner.isEmpty()) return false;
  const TBeobachter beobachter([&](int, const std::string&) {
    if (qEnvironmentVariableIsEmpty("KIRO_ABLAGE_WARTEN")) return;
    std::fputs("bereit\n", stdout);
    std::fflush(stdout);
    char zeile[16];
    EXPECT_NE(std::fgets(zeile, sizeof zeile, stdin), nullptr);
  });
  test::TTestdatei datei;
  datei.Wert = QStringLiteral("zweiter");
  EXPECT_EQ(
      datei.SpeichernDatei(QFile::decodeName(ordner), QString::fromLocal8Bit(qgetenv("KIRO_ABLAGE_DATEI")), nullptr),
      S_OK);
  return true;
}

// A container beside the machine: two runs in two pid namespaces save in one folder at the same
// time. Neither takes the other's temporary for the leftover of a dead run (its process id means
// nothing in the other namespace), and both saves succeed.
TEST_F(AblageTest, ZweiLaeufeInZweiPidNamensraeumenSpeichernBeide) {
  if (AlsZweiterLauf()) return;
  if (::geteuid() != 0) GTEST_SKIP() << "a pid namespace needs root";
  const QString ordner = Datenverzeichnis;
  const auto zweiterLauf = [&](QProcess& p, const char* Datei, bool Warten) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIRO_ABLAGE_ORDNER"), ordner);
    env.insert(QStringLiteral("KIRO_ABLAGE_DATEI"), QString::fromLatin1(Datei));
    if (Warten) env.insert(QStringLiteral("KIRO_ABLAGE_WARTEN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-fp"), QStringLiteral("--mount-proc"), QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=AblageTest.ZweiLaeufeInZweiPidNamensraeumenSpeichernBeide")});
    EXPECT_TRUE(p.waitForStarted()) << p.errorString().toStdString();
  };
  const auto geendet = [](QProcess& p) {
    EXPECT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
  };
  const auto eigenerLauf = [&](const char* Datei) {
    test::TTestdatei datei;
    datei.Wert = QStringLiteral("erster");
    return datei.SpeichernDatei(ordner, QString::fromLatin1(Datei), nullptr);
  };
  {
    SCOPED_TRACE("this run waits before its rename while a run in a new namespace saves");
    const TBeobachter beobachter([&](int, const std::string& Name) {
      if (!QString::fromStdString(Name).endsWith(QStringLiteral("a.xml"))) return;
      QProcess p;
      zweiterLauf(p, "b.xml", false);
      geendet(p);
    });
    EXPECT_EQ(eigenerLauf("a.xml"), S_OK) << Log.Zeilen().join(u'\n').toStdString();
  }
  {
    SCOPED_TRACE("a run in a new namespace waits before its rename while this run saves");
    QProcess p;
    zweiterLauf(p, "d.xml", true);
    // The test framework's own lines come first.
    QByteArray ausgabe;
    const QDeadlineTimer frist(300000);
    while (!ausgabe.contains("bereit\n") && p.state() == QProcess::Running && !frist.hasExpired()) {
      p.waitForReadyRead(1000);
      ausgabe += p.readAllStandardOutput();
    }
    ASSERT_TRUE(ausgabe.contains("bereit\n")) << ausgabe.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_EQ(eigenerLauf("c.xml"), S_OK) << Log.Zeilen().join(u'\n').toStdString();
    p.write("weiter\n");
    geendet(p);
  }
  for (const char* name : {"a.xml", "c.xml"})
    EXPECT_TRUE(Lesen(ordner + QString::fromLatin1(name)).contains("Wert=\"erster\"")) << name;
  for (const char* name : {"b.xml", "d.xml"})
    EXPECT_TRUE(Lesen(ordner + QString::fromLatin1(name)).contains("Wert=\"zweiter\"")) << name;
  EXPECT_TRUE(test::Temporaere(ordner + QStringLiteral("a.xml")).isEmpty());
}

// --- 5. The folder is synced after each rename ---

// After each rename the folder that holds the new name is synced: a power loss after the save
// said S_OK cannot undo the rename or lose a new side file's name. Seen as strace sees it.
TEST_F(AblageTest, NachJedemUmbenennenWirdDerOrdnerGesichert) {
  if (!qEnvironmentVariableIsEmpty("KIRO_ABLAGE_SPUR")) {
    D(QStringLiteral("Strecken/R/ref.ls3"));
    test::TTestdatei datei;
    datei.LadenDatei(P(QStringLiteral("Strecken/R/")), QStringLiteral("ref.ls3"), nullptr);
    TAutor autor;
    autor.AutorID = 7;
    autor.AufwandAlt = 2.0f;
    datei.AutorHinzufuegen(autor);
    EXPECT_EQ(datei.SpeichernDatei(P(QStringLiteral("Strecken/R/")), QStringLiteral("ref.ls3"), nullptr), S_OK);
    TKiroXMLDatei baum;
    baum.LadenDatei(P(QStringLiteral("Strecken/R/")), QStringLiteral("ref.ls3"));
    EXPECT_TRUE(baum.SpeichernDatei(P(QStringLiteral("Strecken/R/")), QStringLiteral("ref.ls3")));
    Ausfuehren(TVorgang::Verweise);
    EXPECT_TRUE(Ergebnis);
    Ausfuehren(TVorgang::VerschiebenHier);
    EXPECT_TRUE(Ergebnis);
    return;
  }
  const QString spur = U.Ordner / QStringLiteral("spur.txt");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KIRO_ABLAGE_SPUR"), QStringLiteral("1"));
  // The leak check stops the threads by tracing them, which a traced process cannot.
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("strace"),
          {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"), QStringLiteral("-o"), spur,
           QStringLiteral("-e"), QStringLiteral("trace=rename,renameat,renameat2,fsync,fdatasync"),
           QCoreApplication::applicationFilePath(),
           QStringLiteral("--gtest_filter=AblageTest.NachJedemUmbenennenWirdDerOrdnerGesichert")});
  if (!p.waitForStarted()) GTEST_SKIP() << "no strace here";
  ASSERT_TRUE(p.waitForFinished(300000));
  const QString ausgabe = QString::fromLocal8Bit(p.readAll());
  ASSERT_EQ(p.exitCode(), 0) << ausgabe.toStdString();
  ASSERT_TRUE(ausgabe.contains(QStringLiteral("[  PASSED  ] 1 test."))) << ausgabe.toStdString();

  // "renameat(5</a/b>, ".~kiro…", 5</a/b>, "x") = 0" or "rename("/a/b/.~kiro…", "/a/b/x") = 0";
  // then "fsync(6</a/b>) = 0" for the folder of the new name.
  static const QRegularExpression umbenennen(QStringLiteral(
      "^(\\d+) +rename(?:at2?)?\\((?:.*?, )?(?:(?:\\d+<([^>]*)>|AT_FDCWD), )?\"([^\"]*)\"(?:, RENAME_\\w+)?\\) = 0$"));
  static const QRegularExpression sichern(QStringLiteral("^(\\d+) +f(?:data)?sync\\(\\d+<([^>]*)>\\) = 0$"));
  const QStringList zeilen = QString::fromLocal8Bit(Lesen(spur)).split(u'\n');
  int umbenannt = 0;
  for (qsizetype i = 0; i < zeilen.size(); ++i) {
    const QRegularExpressionMatch m = umbenennen.match(zeilen[i]);
    if (!m.hasMatch()) continue;
    ++umbenannt;
    const QString neu = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2) + u'/' + m.captured(3);
    const QString ordner = QFileInfo(neu).path();
    bool gesichert = false;
    for (qsizetype j = i + 1; j < zeilen.size() && !gesichert; ++j) {
      const QRegularExpressionMatch s = sichern.match(zeilen[j]);
      gesichert = s.hasMatch() && s.captured(1) == m.captured(1) && s.captured(2) == ordner;
    }
    EXPECT_TRUE(gesichert) << "no sync of the folder after: " << zeilen[i].toStdString();
  }
  EXPECT_GE(umbenannt, 5) << Lesen(spur).toStdString();
}

// --- 8. A move to another file system keeps holes and attributes, and says why it failed ---

// 200 MB of holes fit a tmpfs of 4 MB, as with "mv"; the extended attribute comes along; a file
// that does not fit fails with the system's reason in its line, and stays where it was, and the
// folders made for it go again.
TEST_F(AblageTest, VerschiebenAufAnderesDateisystemBehaeltLoecherUndNenntDenGrund) {
  TTmpfs programm(Programmverzeichnis, "size=4m");
  if (!programm.Gemountet()) GTEST_SKIP() << "cannot mount a tmpfs: " << programm.Grund();
  constexpr off_t kGroesse = off_t(200) << 20;
  const QString duenn = D(QStringLiteral("Strecken/R/duenn.bin"), "Anfang");
  {
    QFile f(duenn);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(kGroesse / 2));
    ASSERT_EQ(f.write("Mitte"), 5);
    ASSERT_TRUE(f.resize(kGroesse));
  }
  test::AttributSetzen(duenn, "user.kiro", "Wert");
  const QString voll = D(QStringLiteral("Strecken/R/voll.bin"), QByteArray(8 << 20, 'v'));
  Skript(
      "<NurVerschieben><AlterName Dateiname=\"Strecken\\R\\duenn.bin\"/><NeuerName Dateiname=\"duenn.bin\" inst=\"1\"/>"
      "</NurVerschieben>\r\n"
      "<NurVerschieben><AlterName Dateiname=\"Strecken\\R\\voll.bin\"/><NeuerName Dateiname=\"neu\\tief\\voll.bin\" "
      "inst=\"1\"/>"
      "</NurVerschieben>");
  EXPECT_EQ(Ansicht.Zeilen,
            QStringList({"G:Strecken\\R\\duenn.bin -> duenn.bin", "G:Strecken\\R\\voll.bin -> neu\\tief\\voll.bin",
                         "F:copy failed Strecken\\R\\voll.bin -> neu\\tief\\voll.bin: No space left on device"}));
  // The failed move leaves nothing behind, not even the folders it made for its new place.
  EXPECT_FALSE(QFileInfo::exists(Programmverzeichnis + QStringLiteral("neu")));
  const QString ziel = Programmverzeichnis + QStringLiteral("duenn.bin");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(ziel).constData(), &st), 0);
  EXPECT_EQ(st.st_size, kGroesse);
  EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the holes were written out";
  QFile f(ziel);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(6), "Anfang");
  ASSERT_TRUE(f.seek(kGroesse / 2 - 1));
  EXPECT_EQ(f.read(7), QByteArray("\0Mitte\0", 7));
  EXPECT_EQ(test::Attribute(ziel), (std::map<std::string, std::string>{{"user.kiro", "Wert"}}));
  EXPECT_FALSE(QFileInfo::exists(duenn));
  EXPECT_EQ(QFileInfo(voll).size(), 8 << 20);
  EXPECT_TRUE(test::Temporaere(ziel).isEmpty());
}

// A move whose new folders cannot be made names the system's reason for that folder (no inode
// left, a folder the user may not write), within one file system and to another, and leaves the
// source where it was.
TEST_F(AblageTest, EinNeuerOrdnerDerNichtEntstehtNenntSeinenGrund) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounts and the ordinary user need root";
  ASSERT_TRUE(QDir().mkpath(P(QStringLiteral("Strecken/I"))));
  TTmpfs ohneInodes(P(QStringLiteral("Strecken/I")), "size=1m,nr_inodes=1");
  if (!ohneInodes.Gemountet()) GTEST_SKIP() << "cannot mount a tmpfs: " << ohneInodes.Grund();
  ASSERT_EQ(::chmod(QFile::encodeName(U.Ordner.Pfad()).constData(), 0755), 0);
  // The user writes the script beside the data folder, too.
  for (const QString& o : {U.Ordner.Pfad(), Datenverzeichnis})
    ASSERT_EQ(::chown(QFile::encodeName(o).constData(), test::kNutzerKennung, test::kNutzerKennung), 0);
  const QString nurLesen = P(QStringLiteral("Strecken/L"));
  ASSERT_TRUE(QDir().mkpath(nurLesen));
  ASSERT_EQ(::chown(QFile::encodeName(nurLesen).constData(), test::kNutzerKennung, test::kNutzerKennung), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(nurLesen).constData(), 0555), 0);
  const struct {
    const char* Ziel;
    bool AlsNutzer;
    const char* Grund;
  } faelle[] = {
      {"Strecken\\I\\neu\\a.ls3", false, "No space left on device"},
      {"Strecken\\L\\neu\\a.ls3", true, "Permission denied"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Ziel);
    Ansicht.Zeilen.clear();
    QFile::remove(U.Ordner / QStringLiteral("s.script.xml"));
    const QString quelle = D(QStringLiteral("Strecken/R/a.ls3"), "A");
    ASSERT_EQ(::chown(QFile::encodeName(quelle).constData(), test::kNutzerKennung, test::kNutzerKennung), 0);
    ASSERT_EQ(::chown(QFile::encodeName(P(QStringLiteral("Strecken/R"))).constData(), test::kNutzerKennung,
                      test::kNutzerKennung),
              0);
    {
      std::optional<test::TAlsBenutzer> nutzer;
      if (f.AlsNutzer) nutzer.emplace();
      Skript("<NurVerschieben><AlterName Dateiname=\"Strecken\\R\\a.ls3\"/><NeuerName Dateiname=\"" +
             QByteArray(f.Ziel) + "\"/></NurVerschieben>");
    }
    const QString ziel = QString::fromLatin1(f.Ziel);
    EXPECT_EQ(Ansicht.Zeilen, QStringList({QStringLiteral("G:Strecken\\R\\a.ls3 -> ") + ziel,
                                           QStringLiteral("F:copy failed Strecken\\R\\a.ls3 -> ") + ziel +
                                               QStringLiteral(": ") + QString::fromLatin1(f.Grund)}));
    EXPECT_EQ(Lesen(quelle), "A");
  }
}

}  // namespace
