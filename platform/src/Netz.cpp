/*
 * Decides whether the machine has a usable default route by reading the kernel's IPv4 and IPv6
 * route tables. Zeilen splits each table file into whitespace-separated tokens, and each predicate
 * checks one line against its table's column layout. InternetVerbunden returns true at the first
 * match, trying the IPv4 table first.
 */
#include "platform/Netz.h"

#include "Kerndateien.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace kiro::platform {

namespace {
// Route flag bits as the kernel writes them in hex: the route is up, and the route rejects
// traffic.
constexpr unsigned RTF_UP = 0x0001;
constexpr unsigned RTF_REJECT = 0x0200;

QList<QStringList> Zeilen(const QString& Pfad) {
  QList<QStringList> zeilen;
  const std::optional<QByteArray> inhalt = KerndateiLesen(Pfad);
  if (!inhalt) return zeilen;
  static const QRegularExpression leer(QStringLiteral("\\s+"));
  for (const QByteArray& roh : inhalt->split('\n')) {
    const QString zeile = QString::fromLatin1(roh).trimmed();
    if (!zeile.isEmpty()) zeilen.append(zeile.split(leer, Qt::SkipEmptyParts));
  }
  return zeilen;
}

bool IstStandardrouteIpv4(const QStringList& s) {
  // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
  if (s.size() < 8 || s[0] == QLatin1String("Iface")) return false;
  bool ok = false;
  const unsigned flags = s[3].toUInt(&ok, 16);
  // A default route has destination and mask both zero; for example, eth0 with destination
  // 00000000 and flags 0003 passes.
  return ok && s[0] != QLatin1String("lo") && s[1].toUInt(nullptr, 16) == 0 && s[1].size() == 8 &&
         s[7].toUInt(nullptr, 16) == 0 && (flags & RTF_UP) && !(flags & RTF_REJECT);
}

bool IstStandardrouteIpv6(const QStringList& s) {
  // destination prefixlen source prefixlen next-hop metric refcnt use flags iface
  if (s.size() < 10) return false;
  bool ok = false;
  const unsigned flags = s[8].toUInt(&ok, 16);
  // An all-zero 32-digit destination with prefix length 00 is ::/0.
  return ok && s[9] != QLatin1String("lo") && s[0] == QString(32, u'0') && s[1] == QLatin1String("00") &&
         (flags & RTF_UP) && !(flags & RTF_REJECT);
}
}  // namespace

bool InternetVerbunden(const QString& Ipv4Routen, const QString& Ipv6Routen) {
  for (const QStringList& s : Zeilen(Ipv4Routen))
    if (IstStandardrouteIpv4(s)) return true;
  for (const QStringList& s : Zeilen(Ipv6Routen))
    if (IstStandardrouteIpv6(s)) return true;
  return false;
}

}  // namespace kiro::platform
