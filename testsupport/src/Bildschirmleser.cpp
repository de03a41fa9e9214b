/*
 * Reads this program's own accessibility tree over AT-SPI, the way a screen reader would, so that
 * tests can check what it exposes. The constructor asks the session bus for the accessibility bus,
 * opens a private connection to it, and finds this process's bridge among the names on that bus;
 * FHindernis holds the reason whenever any of these steps fails. Every query goes through Aufruf
 * or Eigenschaft and addresses a node as a pair of service and object path. Zuhoeren subscribes
 * once to object events, which EreignisEmpfangen then collects in FEreignisse.
 */
#include "testsupport/Bildschirmleser.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QObject>
#include <QTest>
#include <QThread>
#include <QWidget>

namespace kiro::test {

namespace {

// Used as the reply time-out of every D-Bus call made here, including the one in the constructor.
constexpr int kGeduld = 10000;  // milliseconds for one call; a loaded machine answers late
// Connection name for both connectToBus and disconnectFromBus, so the destructor closes the same
// connection the constructor opened.
const QString kVerbindung = QStringLiteral("kiro_bildschirmleser");

// Properties.Get wraps its value in a QDBusVariant and may nest them, so layers are peeled until a
// plain value remains; any other value is returned as it is.
QVariant Auspacken(QVariant v) {
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    v = v.value<QDBusVariant>().variant();
  return v;
}

// Parses an AT-SPI array of (service, object path) structures into nodes; anything that is not a
// QDBusArgument gives an empty list.
QList<TBildschirmleser::TKnoten> Referenzen(const QVariant& v) {
  QList<TBildschirmleser::TKnoten> liste;
  if (v.userType() != qMetaTypeId<QDBusArgument>()) return liste;
  const QDBusArgument arg = v.value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    QString dienst;
    QDBusObjectPath pfad;
    arg.beginStructure();
    arg >> dienst >> pfad;
    arg.endStructure();
    liste.append({dienst, pfad.path()});
  }
  arg.endArray();
  return liste;
}

// Parses a single (service, object path) structure; any other shape gives nullopt, which callers
// use to tell references apart from plain values.
std::optional<TBildschirmleser::TKnoten> Referenz(const QVariant& v) {
  if (v.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
  const QDBusArgument arg = v.value<QDBusArgument>();
  if (arg.currentType() != QDBusArgument::StructureType) return std::nullopt;
  QString dienst;
  QDBusObjectPath pfad;
  arg.beginStructure();
  arg >> dienst >> pfad;
  arg.endStructure();
  return TBildschirmleser::TKnoten{dienst, pfad.path()};
}

}  // namespace

// Passes bus signals to the reader: QDBusConnection::connect needs a QObject slot, and the
// reader's EreignisEmpfangen is called through this object.
class TEreignisEmpfaenger : public QObject {
  Q_OBJECT
 public:
  explicit TEreignisEmpfaenger(TBildschirmleser& Leser) : FLeser(Leser) {}
 public Q_SLOTS:
  void Empfangen(const QDBusMessage& Nachricht) { FLeser.EreignisEmpfangen(Nachricht); }

 private:
  TBildschirmleser& FLeser;
};

// QDBusConnection has no default constructor, so FBus starts as an unconnected connection under an
// empty name until it is assigned below.
TBildschirmleser::TBildschirmleser() : FBus(QString()) {
  // Where the accessibility bus is, asked as every reader and every program asks: of at-spi2's
  // launcher on the session bus.
  const QDBusMessage antwort = QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
      QDBus::Block, kGeduld);
  // A failed call has no arguments, so it also ends up as an empty address.
  const QString adresse = antwort.arguments().value(0).toString();
  if (adresse.isEmpty()) {
    FHindernis = QStringLiteral("no accessibility bus on the session bus (run under scripts/atspi-bus.sh)");
    return;
  }
  FBus = QDBusConnection::connectToBus(adresse, kVerbindung);
  if (!FBus.isConnected()) {
    FHindernis = QStringLiteral("no connection to ") + adresse;
    return;
  }
  // Asking starts Qt's bridge, which Qt otherwise builds only when something needs it.
  QAccessible::isActive();
  // This program's bridge: the other connection of this process on the bus that serves the root.
  const qint64 pid = QCoreApplication::applicationPid();
  // The bridge may register only after a while, so names are polled; a candidate counts only once
  // the root node answers with a non-null name, and FDienst is cleared again when no candidate
  // works.
  const bool gefunden = Warten([&] {
    const QStringList namen = FBus.interface()->registeredServiceNames().value();
    for (const QString& n : namen) {
      // Only unique names (those starting with ':') are bridges, and the reader's own connection
      // is in the same process, so it has to be skipped.
      if (!n.startsWith(u':') || n == FBus.baseService()) continue;
      if (FBus.interface()->servicePid(n).value() != pid) continue;
      FDienst = n;
      if (!Name(Wurzel()).isNull()) return true;
    }
    FDienst.clear();
    return false;
  });
  if (!gefunden) FHindernis = QStringLiteral("this program's accessibility bridge is not on the bus");
}

// The receiver is deleted before the bus connection is closed.
TBildschirmleser::~TBildschirmleser() {
  delete FEmpfaenger;
  QDBusConnection::disconnectFromBus(kVerbindung);
}

// Polls the condition while still processing events, so that replies and signals for this thread
// keep arriving; after the deadline the condition is checked one last time and that result is
// returned.
bool TBildschirmleser::Warten(const std::function<bool()>& Bedingung, int Millisekunden) {
  QDeadlineTimer frist(Millisekunden);
  while (!Bedingung()) {
    if (frist.hasExpired()) return Bedingung();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

bool TBildschirmleser::TastenAbwarten() {
  // The registry answers in order and the bridge hands the keys on in that order: once a key
  // sent now has come back, every earlier one has reached its target.
  class TSonde : public QWidget {
   public:
    // Set by the key release, which is the last event of a keyClick.
    bool Zurueck = false;

   protected:
    void keyReleaseEvent(QKeyEvent*) override { Zurueck = true; }
  } sonde;
  QTest::keyClick(&sonde, Qt::Key_Shift);
  return Warten([&] { return sonde.Zurueck; });
}

// Sends one method call to node k; an error reply or a time-out gives an empty list, so callers
// cannot tell failure apart from a call with no results.
QList<QVariant> TBildschirmleser::Aufruf(const TKnoten& k, const char* Schnittstelle, const char* Methode,
                                         const QList<QVariant>& Argumente) const {
  QDBusMessage m = QDBusMessage::createMethodCall(k.Dienst, k.Pfad, QLatin1String(Schnittstelle),
                                                  QLatin1String(Methode));
  m.setArguments(Argumente);
  // BlockWithGui keeps this thread's event loop running while it waits, which the bridge in this
  // same process needs in order to answer.
  const QDBusMessage antwort = FBus.call(m, QDBus::BlockWithGui, kGeduld);
  if (antwort.type() != QDBusMessage::ReplyMessage) return {};
  return antwort.arguments();
}

QVariant TBildschirmleser::Eigenschaft(const TKnoten& k, const char* Schnittstelle, const char* Name) const {
  const QList<QVariant> a = Aufruf(k, "org.freedesktop.DBus.Properties", "Get",
                                   {QString::fromLatin1(Schnittstelle), QString::fromLatin1(Name)});
  return a.isEmpty() ? QVariant() : Auspacken(a.first());
}

// Gives a null string when the property cannot be read, and an empty but non-null one for an empty
// name; the constructor relies on that difference.
QString TBildschirmleser::Name(const TKnoten& k) const {
  const QVariant v = Eigenschaft(k, "org.a11y.atspi.Accessible", "Name");
  return v.isValid() ? v.toString() : QString();
}

QString TBildschirmleser::Beschreibung(const TKnoten& k) const {
  return Eigenschaft(k, "org.a11y.atspi.Accessible", "Description").toString();
}

// Gives 0 when the call fails.
unsigned TBildschirmleser::Rolle(const TKnoten& k) const {
  const QList<QVariant> a = Aufruf(k, "org.a11y.atspi.Accessible", "GetRole");
  return a.isEmpty() ? 0 : a.first().toUInt();
}

QStringList TBildschirmleser::Schnittstellen(const TKnoten& k) const {
  const QList<QVariant> a = Aufruf(k, "org.a11y.atspi.Accessible", "GetInterfaces");
  return a.isEmpty() ? QStringList() : a.first().toStringList();
}

QList<TBildschirmleser::TKnoten> TBildschirmleser::Kinder(const TKnoten& k) const {
  const QList<QVariant> a = Aufruf(k, "org.a11y.atspi.Accessible", "GetChildren");
  return a.isEmpty() ? QList<TKnoten>() : Referenzen(a.first());
}

// nullopt means the node has no Text interface or the call failed, while an empty string is real
// empty text; the offsets 0 and -1 ask for the whole text.
std::optional<QString> TBildschirmleser::Text(const TKnoten& k) const {
  if (!Schnittstellen(k).contains(QStringLiteral("org.a11y.atspi.Text"))) return std::nullopt;
  const QList<QVariant> a = Aufruf(k, "org.a11y.atspi.Text", "GetText", {0, -1});
  return a.isEmpty() ? std::nullopt : std::optional<QString>(a.first().toString());
}

QList<TBildschirmleser::TKnoten> TBildschirmleser::Ausgewaehlt(const TKnoten& k) const {
  QList<TKnoten> liste;
  if (!Schnittstellen(k).contains(QStringLiteral("org.a11y.atspi.Selection"))) return liste;
  // The count is read first and each child is then fetched by its index; children whose reply
  // cannot be parsed are skipped.
  const int anzahl = Eigenschaft(k, "org.a11y.atspi.Selection", "NSelectedChildren").toInt();
  for (int i = 0; i < anzahl; ++i) {
    const QList<QVariant> a = Aufruf(k, "org.a11y.atspi.Selection", "GetSelectedChild", {i});
    if (auto r = a.isEmpty() ? std::nullopt : Referenz(a.first())) liste.append(*r);
  }
  return liste;
}

// Depth-first search in pre-order, because each node's children are put in front of the open list;
// it returns the first node whose role and name both match, and it stops after 2000 visited nodes,
// so nodes beyond that are never reached.
std::optional<TBildschirmleser::TKnoten> TBildschirmleser::Suchen(const QString& Name, unsigned Rolle) const {
  QList<TKnoten> offen{Wurzel()};
  for (int schritte = 0; !offen.isEmpty() && schritte < 2000; ++schritte) {
    const TKnoten k = offen.takeFirst();
    // The parameter Rolle hides the member function, hence this->.
    if (this->Rolle(k) == Rolle && this->Name(k) == Name) return k;
    offen = Kinder(k) + offen;
  }
  return std::nullopt;
}

void TBildschirmleser::Zuhoeren() {
  // A second call does nothing, so there is never more than one receiver or set of match rules.
  if (FEmpfaenger) return;
  FEmpfaenger = new TEreignisEmpfaenger(*this);
  for (const char* art : {"PropertyChange", "StateChanged", "TextChanged", "TextCaretMoved", "SelectionChanged",
                          "ActiveDescendantChanged", "ChildrenChanged", "VisibleDataChanged"})
    FBus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QLatin1String(art),
                 FEmpfaenger, SLOT(Empfangen(QDBusMessage)));
  // Asks the registry to forward every event of the "object:" class.
  Aufruf({QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry")},
         "org.a11y.atspi.Registry", "RegisterEvent", {QStringLiteral("object:"), QStringList(), QString()});
  // The program learns of the listener by a signal of the registry; give it time to ask.
  Warten([] { return false; }, 300);
}

// Events from other programs on the bus are dropped. Argument 0 is the event's detail string, and
// the value comes from argument 3 of the signal: when that value is an object reference its path
// is stored, otherwise its string form.
void TBildschirmleser::EreignisEmpfangen(const QDBusMessage& Nachricht) {
  if (Nachricht.service() != FDienst) return;
  const QList<QVariant> a = Nachricht.arguments();
  TEreignis e{Nachricht.member(), a.value(0).toString(), QString(), Nachricht.path()};
  const QVariant wert = Auspacken(a.value(3));
  if (auto r = Referenz(wert))
    e.Wert = r->Pfad;
  else
    e.Wert = wert.toString();
  FEreignisse.append(e);
}

}  // namespace kiro::test

#include "Bildschirmleser.moc"
