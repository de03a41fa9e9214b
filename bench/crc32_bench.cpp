// CRC-32 of a 1 GiB file in the page cache: DateiCRC32 against "7z h -scrcCRC32" on the same file,
// in the same run. Usage: crc32_bench [repetitions] (default 5).
#include "Maschinenlast.h"
#include "foundation/CRC32.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// 1 << 30 is 1,073,741,824 bytes. Both the write loop in DateiAnlegen and the MiB/s figures in
// main use this size.
constexpr qint64 Groesse = qint64{1} << 30;

// Fills the file in 1 MiB blocks, so the loop writes 1024 blocks. It returns false if the open,
// any write or the final flush fails.
bool DateiAnlegen(const QString& Pfad) {
  QFile f(Pfad);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // 131,072 words of 8 bytes each make exactly 1 MiB.
  std::vector<quint64> block((std::size_t{1} << 20) / sizeof(quint64));
  quint64 x = 0x9E3779B97F4A7C15ull;
  for (qint64 geschrieben = 0; geschrieben < Groesse; geschrieben += qint64(block.size() * sizeof(quint64))) {
    for (auto& w : block) {
      // One xorshift step per word. The state x carries over from block to block, so no two blocks
      // repeat each other.
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      w = x;
    }
    const auto n = qint64(block.size() * sizeof(quint64));
    // A short write ends the run with false, so main never times a file that is cut short.
    if (f.write(reinterpret_cast<const char*>(block.data()), n) != n) return false;
  }
  return f.flush();
}

// Runs 7z once; the CRC it prints, or -1.
qint64 SiebenZip(const QString& Pfad) {
  QProcess p;
  p.start("7z", {"h", "-scrcCRC32", Pfad});
  // A timeout of -1 waits without limit. A crash or a non-zero exit code gives -1, which main then
  // reports as a CRC mismatch.
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
  const auto m = QRegularExpression("CRC32\\s+for data:\\s+([0-9A-Fa-f]{8})").match(QString::fromLocal8Bit(p.readAllStandardOutput()));
  // The return type is qint64, so every 32-bit CRC fits as a non-negative number and -1 stays
  // distinct from all of them.
  return m.hasMatch() ? qint64(m.captured(1).toUInt(nullptr, 16)) : -1;
}

// Takes the vector by value, so the sort leaves the caller's order alone. With an even count it
// picks the upper of the two middle values: with 4 values, index 2.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  kiro::bench::MaschinenlastZeigen("start");
  QCoreApplication app(argc, argv);
  // atoi gives 0 for text that is not a number, and max turns that into 1. So there is always at
  // least one timing for Median.
  const int wiederholungen = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  QTemporaryDir ordner;
  if (!ordner.isValid()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  const QString pfad = ordner.filePath("crc32_bench.bin");
  if (!DateiAnlegen(pfad)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(pfad));
    return 1;
  }
  // One pass to bring the whole file into the page cache.
  if (!kiro::DateiCRC32Lesen(pfad)) return 1;

  std::vector<double> eigene, sieben;
  std::uint32_t crcEigen = 0;
  qint64 crcSieben = -1;
  for (int i = 0; i < wiederholungen; ++i) {
    QElapsedTimer t;
    t.start();
    std::int32_t g = 0;
    crcEigen = kiro::DateiCRC32(pfad, g);
    eigene.push_back(double(t.nsecsElapsed()) / 1e9);
    t.start();
    // This timing also includes starting the 7z process and parsing its output.
    crcSieben = SiebenZip(pfad);
    sieben.push_back(double(t.nsecsElapsed()) / 1e9);
  }
  // 1 GiB divided by 1 MiB gives 1024.0, the size of the file in MiB.
  const double mib = double(Groesse) / double(1 << 20);
  const double e = Median(eigene), s = Median(sieben);
  std::printf("file: 1 GiB in the page cache, %d repetitions, median times\n", wiederholungen);
  std::printf("DateiCRC32        %08X  %7.3f s  %8.0f MiB/s (best %8.0f)\n", crcEigen, e, mib / e,
              mib / *std::min_element(eigene.begin(), eigene.end()));
  std::printf("7z h -scrcCRC32   %08llX  %7.3f s  %8.0f MiB/s (best %8.0f)\n", (unsigned long long)crcSieben, s,
              mib / s, mib / *std::min_element(sieben.begin(), sieben.end()));
  // s / e is 7z's time over DateiCRC32's time, which equals DateiCRC32's throughput over 7z's. A
  // value above 1 means DateiCRC32 was faster.
  std::printf("ratio DateiCRC32 / 7z throughput: %.2f\n", s / e);
  // Only the CRCs of the last repetition are compared. A failed 7z run (-1) can never equal a
  // 32-bit CRC.
  if (crcSieben != qint64(crcEigen)) {
    std::printf("CRC MISMATCH\n");
    return 1;
  }
  std::printf("CRCs agree\n");
  kiro::bench::MaschinenlastZeigen("end");
  return 0;
}
