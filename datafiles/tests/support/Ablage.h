#pragma once
// What a file system keeps of a file beside its bytes, read as the system's own tools show it:
// the kind of file, mode, owner and group, the ACL as getfacl prints it, the extended
// attributes; and a tmpfs mounted as "another file system" in a mount namespace of this process.
#include <QByteArray>
#include <QFile>
#include <QProcess>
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
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kiro::test {

// The output of one of the system's tools; "<tool failed: ...>" when it did not end well.
inline QString Werkzeug(const QString& Programm, const QStringList& Argumente) {
  QProcess p;
  p.start(Programm, Argumente);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QStringLiteral("<") + Programm + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()) +
           u'>';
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
  a.Art = S_ISREG(st.st_mode) ? '-' : S_ISFIFO(st.st_mode) ? 'p' : S_ISCHR(st.st_mode) ? 'c' : S_ISLNK(st.st_mode) ? 'l'
          : S_ISDIR(st.st_mode) ? 'd' : '?';
  a.Modus = st.st_mode & 07777;
  a.Besitzer = st.st_uid;
  a.Gruppe = st.st_gid;
  if (a.Art == '-' || a.Art == 'd') a.AclText = Acl(Pfad);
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

}  // namespace kiro::test
