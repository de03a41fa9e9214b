#pragma once
// What a file system keeps of a file beside its bytes: the kind of file, mode, owner and group,
// the ACL and the extended attributes, read from the file itself (and the ACL as getfacl prints
// it); a tmpfs mounted as "another file system" in a mount namespace of this process; and the
// operations a user's data file meets, each started as the user starts it.
#include "datafiles/KiroXMLDatei.h"
#include "datafiles/KiroXMLKnoten.h"
#include "datafiles/KiroXMLObjekt.h"
#include "datafiles/Script.h"
#include "FarbAnsicht.h"
#include "Testdatei.h"

#include "foundation/Kern.h"
#include "foundation/Ordner.h"
#include "testsupport/Protokollfaenger.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kiro::test {

// The output of one of the system's tools; "<tool failed: ...>" when it did not end well.
inline QString Werkzeug(const QString& Programm, const QStringList& Argumente) {
  QProcess p;
  p.start(Programm, Argumente);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QStringLiteral("<") + Programm + QStringLiteral(" failed: ") +
           QString::fromLocal8Bit(p.readAllStandardError()) + u'>';
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The access ACL as "getfacl -c -n" prints it (numeric ids, no header).
inline QString Acl(const QString& Pfad) {
  return Werkzeug(QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-n"), QStringLiteral("--"), Pfad});
}

inline void AclSetzen(const QString& Pfad, const QString& Eintrag) {
  const QString aus = Werkzeug(QStringLiteral("setfacl"), {QStringLiteral("-m"), Eintrag, QStringLiteral("--"), Pfad});
  ASSERT_FALSE(aus.startsWith(u'<')) << aus.toStdString();
}

// The extended attributes outside "system." (the ACL is read by Acl), name and value.
inline std::map<std::string, std::string> Attribute(const QString& Pfad) {
  std::map<std::string, std::string> werte;
  const QByteArray p = QFile::encodeName(Pfad);
  std::vector<char> namen(65536);
  const ssize_t n = ::llistxattr(p.constData(), namen.data(), namen.size());
  for (ssize_t i = 0; i < n; i += ssize_t(std::strlen(namen.data() + i)) + 1) {
    const std::string name = namen.data() + i;
    if (name.rfind("system.", 0) == 0) continue;
    std::vector<char> wert(65536);
    const ssize_t w = ::lgetxattr(p.constData(), name.c_str(), wert.data(), wert.size());
    werte[name] = w < 0 ? std::string("<") + std::strerror(errno) + '>' : std::string(wert.data(), std::size_t(w));
  }
  return werte;
}

inline void AttributSetzen(const QString& Pfad, const char* Name, const std::string& Wert) {
  ASSERT_EQ(::lsetxattr(QFile::encodeName(Pfad).constData(), Name, Wert.data(), Wert.size(), 0), 0)
      << Pfad.toStdString() << ": " << std::strerror(errno);
}

// The access ACL as its attribute holds it, in getfacl's words ("user:65534:rw-"); "" for none.
// Entries are 8 bytes (tag, permission, id; little-endian) after a 4-byte header.
inline QString AclEintraege(const QString& Pfad) {
  char roh[1024];
  const ssize_t n = ::lgetxattr(QFile::encodeName(Pfad).constData(), "system.posix_acl_access", roh, sizeof roh);
  QStringList eintraege;
  for (ssize_t i = 4; i + 8 <= n; i += 8) {
    const auto wert = [&](ssize_t Stelle, int Bytes) {
      std::uint32_t w = 0;
      for (int b = Bytes - 1; b >= 0; --b) w = w << 8 | std::uint8_t(roh[Stelle + b]);
      return w;
    };
    const std::uint32_t art = wert(i, 2), rechte = wert(i + 2, 2), id = wert(i + 4, 4);
    const char* name = art == 0x01   ? "user:"
                       : art == 0x02 ? "user:"
                       : art == 0x04 ? "group:"
                       : art == 0x08 ? "group:"
                       : art == 0x10 ? "mask:"
                                     : "other:";
    eintraege << QString::fromLatin1(name) + (art == 0x02 || art == 0x08 ? QString::number(id) : QString()) + u':' +
                     (rechte & 4 ? u'r' : u'-') + (rechte & 2 ? u'w' : u'-') + (rechte & 1 ? u'x' : u'-');
  }
  return eintraege.join(u' ');
}

// Everything of a file but its bytes that a save or move must keep.
struct TAblage {
  bool Da = false;
  char Art = '?';  // '-' file, 'p' FIFO, 'c' device, 'l' link, 'd' folder
  unsigned Modus = 0;
  unsigned Besitzer = 0, Gruppe = 0;
  QString AclText;
  std::map<std::string, std::string> Xattr;
  bool operator==(const TAblage&) const = default;
};

inline TAblage Ablage(const QString& Pfad) {
  TAblage a;
  struct stat st {};
  if (::lstat(QFile::encodeName(Pfad).constData(), &st) != 0) return a;
  a.Da = true;
  a.Art = S_ISREG(st.st_mode)    ? '-'
          : S_ISFIFO(st.st_mode) ? 'p'
          : S_ISCHR(st.st_mode)  ? 'c'
          : S_ISLNK(st.st_mode)  ? 'l'
          : S_ISDIR(st.st_mode)  ? 'd'
                                 : '?';
  a.Modus = st.st_mode & 07777;
  a.Besitzer = st.st_uid;
  a.Gruppe = st.st_gid;
  a.AclText = AclEintraege(Pfad);
  a.Xattr = Attribute(Pfad);
  return a;
}

inline void PrintTo(const TAblage& A, std::ostream* Aus) {
  if (!A.Da) {
    *Aus << "(nothing)";
    return;
  }
  *Aus << A.Art << ' ' << std::oct << A.Modus << std::dec << ' ' << A.Besitzer << ':' << A.Gruppe << " ["
       << A.AclText.simplified().toStdString() << "]";
  for (const auto& [name, wert] : A.Xattr) *Aus << ' ' << name << '=' << wert;
}

// Mounts in a mount namespace of this process's main thread, so that a test that ends early
// leaves no mount behind on the machine; the programs it starts see the mounts too.
inline bool EigeneMounts() {
  static const bool ok = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return ok;
}

// A tmpfs on the folder Pfad while the object lives: another file system than the one around it.
class TTmpfs {
 public:
  TTmpfs(const QString& Pfad, const char* Optionen) : FZiel(QFile::encodeName(Pfad)) {
    FGemountet = EigeneMounts() && ::mount("kirotest", FZiel.constData(), "tmpfs", 0, Optionen) == 0;
    if (!FGemountet) FGrund = std::strerror(errno);
  }
  ~TTmpfs() {
    if (FGemountet) ::umount2(FZiel.constData(), MNT_DETACH);
  }
  TTmpfs(const TTmpfs&) = delete;
  TTmpfs& operator=(const TTmpfs&) = delete;
  bool Gemountet() const { return FGemountet; }
  const std::string& Grund() const { return FGrund; }

 private:
  QByteArray FZiel;
  bool FGemountet = false;
  std::string FGrund;
};

// A data file that each operation can take: the typed test file reads it, the tree keeps it,
// and it names "Strecken\A\x.ls3", which the reference update rewrites.
inline const QByteArray kDatei = Dokument(
    "<Info DateiTyp=\"VerwaltungsScript\" Version=\"A.2\" MinVersion=\"A.0\">\r\n"
    "<Datei Dateiname=\"Strecken\\A\\x.ls3\"/>\r\n</Info>",
    "<VerwaltungsScript Wert=\"alt\"/>");

// The operations a user's data file meets.
enum class TVorgang { Baum, Typ, Verweise, VerweiseMitIndex, VerschiebenHier, VerschiebenAnderswohin };

inline const char* VorgangName(TVorgang V) {
  switch (V) {
    case TVorgang::Baum:
      return "the tree's save";
    case TVorgang::Typ:
      return "the typed save";
    case TVorgang::Verweise:
      return "the reference update";
    case TVorgang::VerweiseMitIndex:
      return "the reference update with the index";
    case TVorgang::VerschiebenHier:
      return "a move within one file system";
    case TVorgang::VerschiebenAnderswohin:
      return "a move to another file system";
  }
  return "";
}

// Puts an observer of the replace in place while it lives.
struct TBeobachter {
  explicit TBeobachter(TVorDemUmbenennen B) { VorDemUmbenennenSetzen(std::move(B)); }
  ~TBeobachter() { VorDemUmbenennenSetzen({}); }
  TBeobachter(const TBeobachter&) = delete;
  TBeobachter& operator=(const TBeobachter&) = delete;
};

// The data folder and the official one are one folder, the program folder can be another file
// system. Every operation works on the data file "Strecken/R/ref.ls3"; a script is run as the
// user runs it, loaded from its file, its view and status bar recorded.
struct TAblageLauf {
  TAblageLauf() {
    Datenverzeichnis = DatenverzeichnisOffiziell = U.Ordner / QStringLiteral("daten/");
    EXPECT_TRUE(QDir().mkpath(Datenverzeichnis));
    EXPECT_TRUE(QDir().mkpath(Programmverzeichnis));
  }

  QString D(const QString& Name, const QByteArray& Inhalt = kDatei) const { return U.Daten(Name, Inhalt); }
  static QString P(const QString& Name) { return Datenverzeichnis + Name; }
  static QString Datei() { return P(QStringLiteral("Strecken/R/ref.ls3")); }
  // Where the operation puts the file: a move to its new place, everything else where it was.
  static QString Ziel(TVorgang V) {
    return V == TVorgang::VerschiebenHier          ? P(QStringLiteral("Strecken/Z/ref.ls3"))
           : V == TVorgang::VerschiebenAnderswohin ? Programmverzeichnis + QStringLiteral("ref.ls3")
                                                   : Datei();
  }

  void Skript(const QByteArray& Eintraege, bool MitIndex = false, bool KeinPapierkorb = false) {
    const QByteArray text = Dokument(
        "<Info DateiTyp=\"VerwaltungsScript\" Version=\"A.2\" MinVersion=\"A.0\"/>",
        (MitIndex ? QByteArray("<VerwaltungsScript IndexNoetig=\"1\">\r\n") : QByteArray("<VerwaltungsScript>\r\n")) +
            Eintraege + "\r\n</VerwaltungsScript>");
    ASSERT_EQ(Lesen(U.Ordner.Schreiben(QStringLiteral("s.script.xml"), text)), text)
        << "the script file was not written";
    TScript s;
    ASSERT_EQ(s.LadenDatei(U.Ordner.Pfad(), QStringLiteral("s.script.xml"), nullptr), S_OK);
    s.Abarbeiten(&Ansicht, &Status, false, KeinPapierkorb, true);
  }

  // The lines of the view that say something failed.
  QStringList Fehlerzeilen() const { return Ansicht.Zeilen.filter(QRegularExpression(QStringLiteral("^F:"))); }

  // Runs one operation on Datei(); Ziel(V), and Ergebnis whether it said it succeeded. NachDemLaden runs between the
  // load and the save of the tree and the typed file.
  QString Ausfuehren(TVorgang V, const std::function<void()>& NachDemLaden = {}) {
    const QString ordner = P(QStringLiteral("Strecken/R/"));
    const QString name = QStringLiteral("ref.ls3");
    switch (V) {
      case TVorgang::Baum: {
        TKiroXMLDatei baum;
        baum.LadenDatei(ordner, name);
        if (NachDemLaden) NachDemLaden();
        if (!baum.Basisknoten()->Unterknoten.empty())
          baum.Schreibe(*baum.Basisknoten()->Unterknoten.front(), QStringLiteral("Neu"), QStringLiteral("1"));
        Ergebnis = baum.SpeichernDatei(ordner, name);
        break;
      }
      case TVorgang::Typ: {
        TTestdatei datei;
        datei.LadenDatei(ordner, name, nullptr);
        if (NachDemLaden) NachDemLaden();
        datei.Wert = QStringLiteral("neu");
        Ergebnis = datei.SpeichernDatei(ordner, name, nullptr) == S_OK;
        break;
      }
      case TVorgang::Verweise:
      case TVorgang::VerweiseMitIndex:
        Skript(
            "<NeuerLink><AlterName Dateiname=\"Strecken\\A\\x.ls3\"/><NeuerName Dateiname=\"Strecken\\N\\y.ls3\"/>"
            "<BasisPfad/></NeuerLink>",
            V == TVorgang::VerweiseMitIndex);
        Ergebnis = Fehlerzeilen().isEmpty();
        break;
      case TVorgang::VerschiebenHier:
        Skript(
            "<NurVerschieben><AlterName Dateiname=\"Strecken\\R\\ref.ls3\"/>"
            "<NeuerName Dateiname=\"Strecken\\Z\\ref.ls3\"/></NurVerschieben>");
        Ergebnis = Fehlerzeilen().isEmpty();
        break;
      case TVorgang::VerschiebenAnderswohin:
        Skript(
            "<NurVerschieben><AlterName Dateiname=\"Strecken\\R\\ref.ls3\"/>"
            "<NeuerName Dateiname=\"ref.ls3\" inst=\"1\"/></NurVerschieben>");
        Ergebnis = Fehlerzeilen().isEmpty();
        break;
    }
    return Ziel(V);
  }

  // Empties the data folder and the program folder (not the folders mounted there).
  void Leeren() {
    for (const QString& o : {Datenverzeichnis, Programmverzeichnis}) {
      QDir d(o);
      for (const QString& e : d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QFileInfo info(o + e);
        if (info.isDir() && !info.isSymLink() ? !QDir(o + e).removeRecursively() : !QFile::remove(o + e))
          ADD_FAILURE() << "cannot clear " << (o + e).toStdString();
      }
    }
    QFile::remove(U.Ordner / QStringLiteral("s.script.xml"));
    Ansicht.Zeilen.clear();
    Status.Texte.clear();
    Status.BeiText = {};
    Log.Zeilen();
  }

  TOrdnerUmgebung U;
  TFarbAnsicht Ansicht;
  TStatusAnzeige Status;
  TProtokollFaenger Log;
  bool Ergebnis = false;
};

}  // namespace kiro::test
