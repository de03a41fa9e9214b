/*
 * Binds the 7-Zip shared library through its COM-style interfaces, which are located by GUID and
 * kept alive by reference counts. TBibliothek loads the library and refuses it unless its
 * interface layout matches ours. I7zInArchive creates the archive object, opens a file through
 * TDateiEingabe and reads item properties. Extraction runs through TEntpackCallback, which asks
 * the caller's callbacks for one T7zStream per item and for a verdict on each item's result. Every
 * failing HRESULT becomes an ESevenZip carrying text from HResultText, and TFehlerAblage keeps the
 * first message any stream or callback reports.
 */
#include "foundation/SevenZipBindung.h"

#include "foundation/CRC32.h"
#include "foundation/Dateifunktionen.h"

#include <QByteArray>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kiro {

namespace sz {

// GUIDs are compared as their raw bytes; every QueryInterface below relies on this to match
// identifiers.
bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace {
// The library's identifiers share one pattern: group and interface number in the last part.
constexpr GUID Iid(std::uint8_t Gruppe, std::uint8_t Nummer) {
  return GUID{0x23170F69, 0x40C1, 0x278A, {0x00, 0x00, 0x00, Gruppe, 0x00, Nummer, 0x00, 0x00}};
}
}  // namespace

// The standard COM identifier of IUnknown is not built by Iid; every QueryInterface below accepts
// it.
const GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID IID_IProgress = Iid(0x00, 0x05);
const GUID IID_ISequentialInStream = Iid(0x03, 0x01);
const GUID IID_ISequentialOutStream = Iid(0x03, 0x02);
const GUID IID_IInStream = Iid(0x03, 0x03);
const GUID IID_IArchiveOpenCallback = Iid(0x06, 0x10);
const GUID IID_IArchiveExtractCallback = Iid(0x06, 0x20);
const GUID IID_IInArchive = Iid(0x06, 0x60);
// Passed to CreateObject in the I7zInArchive constructor to select the archive class.
const GUID CLSID_Format7z{0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x07, 0x00, 0x00}};

}  // namespace sz

using namespace sz;

// The QString is kept beside the std::string that what() returns, so Qt callers get the message
// without converting it back.
ESevenZip::ESevenZip(const QString& Meldung) : std::runtime_error(Meldung.toStdString()), FMeldung(Meldung) {}

// Derives from ESevenZip, so a handler must catch the abort before the general case to tell the
// two apart.
ESevenZipAbbruch::ESevenZipAbbruch() : ESevenZip(HResultText(E_ABORT)) {}

QString HResultText(HRESULT Code) {
  // Cast to unsigned so that failure codes, which are negative as HRESULT, match the hex labels.
  switch (std::uint32_t(Code)) {
    case 0x00000000u: return QStringLiteral("The operation completed successfully");
    case 0x00000001u: return QStringLiteral("Incorrect function");
    case 0x80004001u: return QStringLiteral("Not implemented");
    case 0x80004002u: return QStringLiteral("No such interface supported");
    case 0x80004003u: return QStringLiteral("Invalid pointer");
    case 0x80004004u: return QStringLiteral("Operation aborted");
    case 0x80004005u: return QStringLiteral("Unspecified error");
    case 0x80030001u: return QStringLiteral("Unable to perform requested operation");
    case 0x80030019u: return QStringLiteral("An error occurred during a seek operation");
    case 0x80040111u: return QStringLiteral("ClassFactory cannot supply requested class");
    case 0x8007000Eu: return QStringLiteral("Not enough memory resources are available to complete this operation");
    case 0x80070057u: return QStringLiteral("The parameter is incorrect");
    default: break;
  }
  // Codes of the Win32 facility carry an error number; on this system that is errno.
  if ((std::uint32_t(Code) & 0xFFFF0000u) == 0x80070000u) {
    // Example: 0x80070002 keeps 2 in its low 16 bits, and 2 is passed on as an errno value; an
    // empty text falls through to the generic form.
    const QString text = SystemFehlertext(int(std::uint32_t(Code) & 0xFFFFu));
    if (!text.isEmpty()) return text;
  }
  // Eight upper-case hex digits, padded with zeros: the code 0x1234 becomes "Error 00001234".
  return QStringLiteral("Error 0x%1").arg(QString::number(std::uint32_t(Code), 16).toUpper().rightJustified(8, u'0'));
}

// Only the first report is kept, so the message names what failed first even when later failures
// follow; the lock lets streams and callbacks report at the same time.
void TFehlerAblage::Melden(const QString& Text) {
  std::lock_guard lock(FSperre);
  if (FErster.isEmpty()) FErster = Text;
}

// Returns a copy taken under the lock.
QString TFehlerAblage::Erster() const {
  std::lock_guard lock(FSperre);
  return FErster;
}

namespace {

// The pattern is Latin-1, with %1 for the path and %2 for the system's text for Fehler.
QString DateiFehlertext(const char* Vorlage, const QString& Pfad, int Fehler) {
  return QString::fromLatin1(Vorlage).arg(Pfad, SystemFehlertext(Fehler));
}

// Reference counting shared by our own objects; each is created with new and handed out.
template <class Schnittstelle>
class TObjekt : public Schnittstelle {
 public:
  // The count starts at zero, so whoever creates an object must AddRef it once before handing it
  // out, as OpenFile and ExtractAll do.
  std::uint32_t AddRef() override { return ++FReferenzen; }
  std::uint32_t Release() override {
    const std::uint32_t rest = --FReferenzen;
    // The last Release deletes the object through Loeschen, because each subclass keeps its
    // destructor private.
    if (rest == 0) Loeschen();
    return rest;
  }

 protected:
  virtual void Loeschen() = 0;
  std::atomic<std::uint32_t> FReferenzen{0};
};

// The archive file as the library's random-access input stream.
class TDateiEingabe final : public TObjekt<IInStream> {
 public:
  // Owns the descriptor from here on; it is closed only when the last reference is released.
  explicit TDateiEingabe(int Deskriptor) : FDeskriptor(Deskriptor) {}

  // Answers all three identifiers with the same pointer and adds a reference that the caller must
  // release.
  HRESULT QueryInterface(const GUID& iid, void** outObject) override {
    if (iid == IID_IUnknown || iid == IID_ISequentialInStream || iid == IID_IInStream) {
      *outObject = static_cast<IInStream*>(this);
      AddRef();
      return S_OK;
    }
    *outObject = nullptr;
    return E_NOINTERFACE;
  }

  // A single read that is retried only on EINTR; a short read, or 0 at end of file, is returned
  // with S_OK and the count in processedSize.
  HRESULT Read(void* data, std::uint32_t size, std::uint32_t* processedSize) override {
    if (processedSize) *processedSize = 0;
    ssize_t n;
    do n = ::read(FDeskriptor, data, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) return HResultAusErrno(errno);
    if (processedSize) *processedSize = std::uint32_t(n);
    return S_OK;
  }

  // Origins 0, 1 and 2 map through the table to SEEK_SET, SEEK_CUR and SEEK_END; any higher value
  // is refused before it could index past the table.
  HRESULT Seek(std::int64_t offset, std::uint32_t seekOrigin, std::uint64_t* newPosition) override {
    if (seekOrigin > 2) return HRESULT(0x80030001u);  // STG_E_INVALIDFUNCTION
    static constexpr int kUrsprung[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t pos = ::lseek(FDeskriptor, off_t(offset), kUrsprung[seekOrigin]);
    // EINVAL, for example from an offset that would end up before the start, gets the seek-error
    // code; any other errno goes through HResultAusErrno.
    if (pos < 0) return errno == EINVAL ? HRESULT(0x80030019u) : HResultAusErrno(errno);
    if (newPosition) *newPosition = std::uint64_t(pos);
    return S_OK;
  }

 private:
  void Loeschen() override { delete this; }
  // Private, so only Loeschen, after the last Release, can destroy the object and close the file.
  ~TDateiEingabe() { ::close(FDeskriptor); }
  int FDeskriptor;
};

// Opening needs no answers from us (no passwords, no volumes).
class TOeffnenCallback final : public TObjekt<IArchiveOpenCallback> {
 public:
  HRESULT QueryInterface(const GUID& iid, void** outObject) override {
    if (iid == IID_IUnknown || iid == IID_IArchiveOpenCallback) {
      *outObject = static_cast<IArchiveOpenCallback*>(this);
      AddRef();
      return S_OK;
    }
    *outObject = nullptr;
    return E_NOINTERFACE;
  }
  // Progress while opening is ignored.
  HRESULT SetTotal(const std::uint64_t*, const std::uint64_t*) override { return S_OK; }
  HRESULT SetCompleted(const std::uint64_t*, const std::uint64_t*) override { return S_OK; }

 private:
  void Loeschen() override { delete this; }
};

// Turns the library's per-item operation results into text; an unlisted number becomes "Error n".
QString OperationsText(std::int32_t Ergebnis) {
  switch (Ergebnis) {
    case 1: return QStringLiteral("Unsupported Method");
    case 2: return QStringLiteral("Data Error");
    case 3: return QStringLiteral("CRC Failed");
    case 4: return QStringLiteral("Unavailable data");
    case 5: return QStringLiteral("Unexpected end of data");
    case 6: return QStringLiteral("There are some data after the end of the payload data");
    case 7: return QStringLiteral("Is not archive");
    case 8: return QStringLiteral("Headers Error");
    case 9: return QStringLiteral("Wrong password");
    default: return QStringLiteral("Error %1").arg(Ergebnis);
  }
}

}  // namespace

// The extraction callback: hands each item to the per-item callback and stops at the first
// item the library could not decode.
class TEntpackCallback final : public TObjekt<IArchiveExtractCallback> {
 public:
  TEntpackCallback(I7zInArchive& Archiv, void* Sender, T7zGetStreamCallBack Callback, T7zErgebnisCallBack Ergebnis)
      : FArchiv(Archiv), FSender(Sender), FCallback(Callback), FErgebnis(Ergebnis) {}

  HRESULT QueryInterface(const GUID& iid, void** outObject) override {
    if (iid == IID_IUnknown || iid == IID_IProgress || iid == IID_IArchiveExtractCallback) {
      *outObject = static_cast<IArchiveExtractCallback*>(this);
      AddRef();
      return S_OK;
    }
    *outObject = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT SetTotal(std::uint64_t) override { return S_OK; }
  HRESULT SetCompleted(const std::uint64_t*) override { return S_OK; }

  // The index is remembered because SetOperationResult receives none. In any mode other than
  // extraction no stream is handed out, and S_OK with a null stream skips the item.
  HRESULT GetStream(std::uint32_t index, ISequentialOutStream** outStream, std::int32_t askExtractMode) override {
    *outStream = nullptr;
    FIndex = index;
    if (askExtractMode != kAskExtract) return S_OK;
    return FCallback(FSender, index, outStream);
  }
  HRESULT PrepareOperation(std::int32_t) override { return S_OK; }
  // The caller's verdict comes first and can stop the run on its own, for example when Entscheiden
  // cannot rename. Only after that does a result other than OK become a message such as "CRC
  // Failed: name", followed by E_ABORT.
  HRESULT SetOperationResult(std::int32_t opRes) override {
    if (FErgebnis) {
      const HRESULT antwort = FErgebnis(FSender, FIndex, opRes);
      if (antwort != S_OK) return antwort;
    }
    if (opRes == kOpResultOK) return S_OK;
    QString name;
    // If the path cannot be read, the message shows the index number instead.
    try {
      name = FArchiv.ItemPath(FIndex);
    } catch (const ESevenZip&) {
      name = QString::number(FIndex);
    }
    FFehler.Melden(QStringLiteral("%1: %2").arg(OperationsText(opRes), name));
    return E_ABORT;
  }

  QString Fehler() const { return FFehler.Erster(); }

 private:
  void Loeschen() override { delete this; }
  I7zInArchive& FArchiv;
  void* FSender;
  T7zGetStreamCallBack FCallback;
  T7zErgebnisCallBack FErgebnis;
  // Atomic because GetStream writes it and SetOperationResult reads it in separate library calls.
  std::atomic<std::uint32_t> FIndex{0};
  TFehlerAblage FFehler;
};

// Besitzt makes the stream close the descriptor and report its end. Summieren keeps a CRC over the
// bytes written. Abbruch is checked at the start of each Write.
T7zStream::T7zStream(int Deskriptor, bool Besitzt, QString Pfad, TFehlerAblage* Ablage,
                     std::function<void(const T7zStreamEnde&)> BeiEnde, bool Summieren,
                     const std::atomic<bool>* Abbruch)
    : FDeskriptor(Deskriptor),
      FBesitzt(Besitzt),
      FPfad(std::move(Pfad)),
      FAblage(Ablage),
      FBeiEnde(std::move(BeiEnde)),
      FSummieren(Summieren),
      FAbbruch(Abbruch) {}

T7zStream::~T7zStream() {
  // A stream that does not own its descriptor neither closes it nor reports an end.
  if (!FBesitzt) return;
  // The file's identity is taken before the close; the end counts as whole only when the close,
  // too, reports every byte written.
  T7zStreamEnde ende;
  // fstat runs while the descriptor is still open, so St describes the file that was written.
  ende.Ok = !FSchreibfehler && ::fstat(FDeskriptor, &ende.St) == 0;
  ende.Crc = FCrc;
  ende.Groesse = FGeschrieben;
  if (::close(FDeskriptor) != 0) {
    ende.Ok = false;
    if (FAblage) FAblage->Melden(DateiFehlertext("Cannot write file \"%1\". %2", FPfad, errno));
  }
  // With a callback, the end goes to it, and SevenZip.cpp decides on the rename there. Without
  // one, the sum is recorded directly, and only when the file is whole and was summed.
  if (FBeiEnde) FBeiEnde(ende);
  else if (ende.Ok && FSummieren) CRC32Merken(ende.St, FPfad, FCrc, FGeschrieben);
}

HRESULT T7zStream::QueryInterface(const GUID& iid, void** outObject) {
  if (iid == IID_IUnknown || iid == IID_ISequentialOutStream) {
    *outObject = static_cast<ISequentialOutStream*>(this);
    AddRef();
    return S_OK;
  }
  *outObject = nullptr;
  return E_NOINTERFACE;
}

std::uint32_t T7zStream::AddRef() { return ++FReferenzen; }

// The same counting as TObjekt, but the stream deletes itself directly.
std::uint32_t T7zStream::Release() {
  const std::uint32_t rest = --FReferenzen;
  if (rest == 0) delete this;
  return rest;
}

HRESULT T7zStream::Write(const void* data, std::uint32_t size, std::uint32_t* processedSize) {
  if (processedSize) *processedSize = 0;
  // The flag is read once per call, so a Write that has already started finishes its loop.
  if (FAbbruch && *FAbbruch) {
    // The file is incomplete: its end must not count as whole.
    FSchreibfehler = true;
    return E_ABORT;
  }
  const char* p = static_cast<const char*>(data);
  std::uint32_t geschrieben = 0;
  // Partial writes continue where they stopped: for size 100, a write of 60 and then one of 40
  // complete the call.
  while (geschrieben < size) {
    const ssize_t n = ::write(FDeskriptor, p + geschrieben, size - geschrieben);
    if (n < 0) {
      if (errno == EINTR) continue;
      FSchreibfehler = true;
      const int fehler = errno;
      if (FAblage) FAblage->Melden(DateiFehlertext("Cannot write file \"%1\". %2", FPfad, fehler));
      // Reports how many bytes reached the file before the error.
      if (processedSize) *processedSize = geschrieben;
      return HResultAusErrno(fehler);
    }
    // The CRC and the count grow only by bytes actually written, so they match the file's
    // contents.
    if (FSummieren) FCrc = CRC32Weiter(FCrc, p + geschrieben, std::size_t(n));
    FGeschrieben += std::uint64_t(n);
    geschrieben += std::uint32_t(n);
  }
  if (processedSize) *processedSize = geschrieben;
  return S_OK;
}

struct I7zInArchive::TBibliothek {
  using TCreateObject = HRESULT (*)(const GUID* clsid, const GUID* iid, void** outObject);
  using TGetModuleProp = HRESULT (*)(PROPID propID, PROPVARIANT* value);
  using TSysFreeString = void (*)(wchar_t* bstr);

  explicit TBibliothek(const QString& Pfad) {
    // RTLD_NOW resolves every symbol while loading, so a broken library fails here; RTLD_LOCAL
    // keeps its symbols out of the global lookup.
    Handle = ::dlopen(Pfad.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) throw ESevenZip(QStringLiteral("Error loading library %1").arg(Pfad));
    CreateObject = reinterpret_cast<TCreateObject>(::dlsym(Handle, "CreateObject"));
    SysFreeString = reinterpret_cast<TSysFreeString>(::dlsym(Handle, "SysFreeString"));
    // Werfen closes the handle first, because the destructor does not run for an object whose
    // constructor throws.
    if (!CreateObject || !SysFreeString) Werfen(QStringLiteral("%1 is not a 7z library").arg(Pfad));
    // Our interface structs assume IUnknown without a virtual destructor; a library built the
    // other way would shift every method by the destructor slots.
    auto getModuleProp = reinterpret_cast<TGetModuleProp>(::dlsym(Handle, "GetModuleProp"));
    if (!getModuleProp)
      Werfen(QStringLiteral("%1 is an old 7z library without GetModuleProp; a current 7-Zip is needed").arg(Pfad));
    PROPVARIANT wert{};
    // The property must come back as a 4-byte unsigned value equal to the layout this program
    // expects.
    if (getModuleProp(kModulePropInterfaceType, &wert) != S_OK || wert.vt != VT_UI4 ||
        wert.ulVal != kInterfaceTypeOhneVirtuellenDestruktor)
      Werfen(QStringLiteral("%1 uses an interface layout that this program does not support").arg(Pfad));
  }
  ~TBibliothek() { ::dlclose(Handle); }

  [[noreturn]] void Werfen(const QString& Meldung) {
    ::dlclose(Handle);
    Handle = nullptr;
    throw ESevenZip(Meldung);
  }

  // Strings the library allocated are freed with its own SysFreeString. The type is then reset, so
  // a second call does nothing.
  void Freigeben(PROPVARIANT& Wert) const {
    if (Wert.vt == VT_BSTR && Wert.bstrVal) SysFreeString(Wert.bstrVal);
    Wert.vt = VT_EMPTY;
  }

  void* Handle = nullptr;
  TCreateObject CreateObject = nullptr;
  TSysFreeString SysFreeString = nullptr;
};

namespace {
void Pruefen(HRESULT Ergebnis) {
  if (Ergebnis != S_OK) throw ESevenZip(HResultText(Ergebnis));
}
}  // namespace

I7zInArchive::I7zInArchive(const QString& Bibliothek, const GUID& ClassId)
    : FBibliothek(std::make_unique<TBibliothek>(Bibliothek)) {
  void* objekt = nullptr;
  Pruefen(FBibliothek->CreateObject(&ClassId, &IID_IInArchive, &objekt));
  // A success code with no object is treated as a missing interface.
  if (!objekt) throw ESevenZip(HResultText(E_NOINTERFACE));
  FArchiv = static_cast<IInArchive*>(objekt);
}

// The archive is closed and released in the body; the library member is destroyed after the body,
// so the code stays loaded until then.
I7zInArchive::~I7zInArchive() {
  if (FArchiv) {
    FArchiv->Close();
    FArchiv->Release();
  }
}

void I7zInArchive::OpenFile(const QString& Pfad, const QString& Name) {
  // The name is only used in messages and defaults to the path.
  const QString name = Name.isEmpty() ? Pfad : Name;
  const int fd = ::open(Pfad.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ESevenZip(DateiFehlertext("Cannot open file \"%1\". %2", name, errno));
  // The descriptor now belongs to the stream object and is closed by its last Release.
  auto* eingabe = new TDateiEingabe(fd);
  eingabe->AddRef();
  auto* callback = new TOeffnenCallback;
  callback->AddRef();
  // Our own references are dropped as soon as Open returns; under COM rules, the archive holds
  // anything it keeps by its own AddRef.
  const HRESULT ergebnis = FArchiv->Open(eingabe, nullptr, callback);
  callback->Release();
  eingabe->Release();
  // S_FALSE: the file is no archive of this format.
  if (ergebnis == S_FALSE) throw ESevenZip(QStringLiteral("Cannot open the file as archive: %1").arg(name));
  Pruefen(ergebnis);
}

std::uint32_t I7zInArchive::NumberOfItems() {
  std::uint32_t anzahl = 0;
  Pruefen(FArchiv->GetNumberOfItems(&anzahl));
  return anzahl;
}

QString I7zInArchive::ItemPath(std::uint32_t Index) {
  PROPVARIANT wert{};
  Pruefen(FArchiv->GetProperty(Index, kpidPath, &wert));
  QString pfad;
  // A path that is not a string comes back empty.
  if (wert.vt == VT_BSTR && wert.bstrVal) pfad = QString::fromWCharArray(wert.bstrVal);
  FBibliothek->Freigeben(wert);
  return pfad;
}

std::optional<std::uint32_t> I7zInArchive::ItemCRC(std::uint32_t Index) {
  PROPVARIANT wert{};
  Pruefen(FArchiv->GetProperty(Index, kpidCRC, &wert));
  std::optional<std::uint32_t> crc;
  if (wert.vt == VT_UI4) crc = wert.ulVal;
  FBibliothek->Freigeben(wert);
  return crc;
}

std::optional<unsigned> I7zInArchive::ItemUnixRechte(std::uint32_t Index) {
  // 7-Zip keeps a Unix mode in the high 16 bits of the Windows attributes and marks it so.
  constexpr std::uint32_t kUnixErweiterung = 0x8000;
  PROPVARIANT wert{};
  Pruefen(FArchiv->GetProperty(Index, kpidAttrib, &wert));
  std::optional<unsigned> rechte;
  // Example: the attribute 0x81ED8000 has the flag set, and its high half 0x81ED masked with 0777
  // gives 0755. Without the flag, or with a zero high half, no mode is returned and DateiModus
  // falls back to 0666.
  if (wert.vt == VT_UI4 && (wert.ulVal & kUnixErweiterung) && (wert.ulVal >> 16) != 0) rechte = (wert.ulVal >> 16) & 0777u;
  FBibliothek->Freigeben(wert);
  return rechte;
}

bool I7zInArchive::ItemIsFolder(std::uint32_t Index) {
  PROPVARIANT wert{};
  Pruefen(FArchiv->GetProperty(Index, kpidIsDir, &wert));
  // Any nonzero VT_BOOL counts as true.
  const bool ordner = wert.vt == VT_BOOL && wert.boolVal != 0;
  FBibliothek->Freigeben(wert);
  return ordner;
}

void I7zInArchive::ExtractAll(bool Testmodus, void* Sender, T7zGetStreamCallBack Callback,
                              T7zErgebnisCallBack Ergebnis) {
  auto* callback = new TEntpackCallback(*this, Sender, Callback, Ergebnis);
  callback->AddRef();
  // No index list together with the count 0xFFFFFFFF asks for every item of the archive.
  const HRESULT ergebnis = FArchiv->Extract(nullptr, 0xFFFFFFFFu, Testmodus ? 1 : 0, callback);
  const QString fehler = callback->Fehler();
  callback->Release();
  // The callback's own message, naming the first failing item, wins over the HRESULT. A bare
  // E_ABORT becomes ESevenZipAbbruch, which the thread in SevenZip.cpp treats as a refusal from
  // its own callback.
  if (!fehler.isEmpty()) throw ESevenZip(fehler);
  if (ergebnis == E_ABORT) throw ESevenZipAbbruch();
  Pruefen(ergebnis);
}

}  // namespace kiro
