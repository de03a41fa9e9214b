/*
 * Modal dialog that shows one author record and hands the edited record back. A caller fills it
 * with SetAutor, runs it and reads the result with GetAutor. The old and point effort figures,
 * which no field edits, are kept in members and returned unchanged. The licence combo's row index
 * is the licence code. A TSperrgruende object greys OK while OKGesperrtWeil lists reasons, and the
 * constructor reruns that check whenever the ID, the hours or the licence change.
 */
#include "components/AutorabfrageForm.h"

#include "components/ComboBoxQV.h"
#include "components/LabeledEditQV.h"
#include "components/Sperrgruende.h"
#include "foundation/Einstellungen.h"
#include "foundation/Uebersetzen.h"

#include <QAnyStringView>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QVBoxLayout>
#include <QString>

#include <initializer_list>

namespace kiro {

namespace {
constexpr int kBreite = 420;  // the designed width of the fields; a larger font widens them
}  // namespace

// The position of each text is its licence code: SetAutor selects row Autor.Lizenz and GetAutor
// casts the row back, so inserting or reordering texts changes which code each text stands for.
const QStringList& TFormAutorabfrage::Lizenztexte() {
  static const QStringList texte = {
      QStringLiteral("Standard-Lizenz (Add-On-Pool, Einnahmen an Autor)"),
      QStringLiteral("Add-On-Pool, Einnahmen in den Add-On-Pool"),
      QStringLiteral("Add-On-Pool, Einnahmen an Ostwerk Software"),
      QStringLiteral("Add-On-Pool, keine Bewertungspunkte, Freigabe für jede Nutzung"),
      QStringLiteral("Private Datei, keine Verteilung vorgesehen"),
      QStringLiteral("Kommerzielle Sondernutzung"),
  };
  return texte;
}

TFormAutorabfrage::TFormAutorabfrage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormAutorabfrage"));
  setWindowTitle(QStringLiteral("Autorenabfrage"));
  QFont schrift = font();
  schrift.setFamily(QStringLiteral("Tahoma"));
  setFont(schrift);

  // Laid out, not placed: the fields, captions and buttons grow with the font, and the window,
  // which the user cannot resize, with them.
  auto* senkrecht = new QVBoxLayout(this);
  // A fixed size follows the layout's size hint, so the user cannot resize the window but it still
  // grows with the font.
  senkrecht->setSizeConstraint(QLayout::SetFixedSize);
  // Builds one captioned field, puts field and caption into the column and returns the edit so the
  // caller can keep it in a member.
  auto edit = [&](const char* name, const char* beschriftung) {
    auto* e = new TLabeledEditQV(this);
    e->setObjectName(QLatin1String(name));
    e->EditLabel()->setText(QString::fromUtf8(beschriftung));
    e->setMinimumWidth(kBreite);
    senkrecht->addWidget(MitBeschriftung(e, this));
    return e;
  };
  LabeledEditQVAutorID = edit("LabeledEditQVAutorID", "Autor-ID");
  LabeledEditQVAutor = edit("LabeledEditQVAutor", "Autor-Name");
  LabeledEditQVemail = edit("LabeledEditQVemail", "E-Mail");
  LabeledEditQVBewertungspunkte = edit("LabeledEditQVBewertungspunkte", "Bewertungspunkte");
  // Display only: it shows Autor.AufwandAlt, and GetAutor takes that value from FAufwandAlt, not
  // from this field.
  LabeledEditQVBewertungspunkte->setEnabled(false);
  LabeledEditQVAufwandspunkteStunden = edit("LabeledEditQVAufwandspunkteStunden", "Eigener Arbeitsaufwand [h]");
  LabeledEditQVBemerkung = edit("LabeledEditQVBemerkung", "Bemerkung");

  LabelLizenz = new QLabel(QStringLiteral("Lizenz"), this);
  LabelLizenz->setObjectName(QStringLiteral("LabelLizenz"));
  ComboBoxQVLizenz = new TComboBoxQV(this);
  ComboBoxQVLizenz->setObjectName(QStringLiteral("ComboBoxQVLizenz"));
  ComboBoxQVLizenz->addItems(Lizenztexte());
  // No row is chosen at the start; OKGesperrtWeil reports this unless SetAutor keeps a code beyond
  // the list.
  ComboBoxQVLizenz->setCurrentIndex(-1);
  ComboBoxQVLizenz->setMinimumWidth(kBreite);
  senkrecht->addWidget(LabelLizenz);
  senkrecht->addWidget(ComboBoxQVLizenz);
  senkrecht->addSpacing(12);

  ButtonAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
  ButtonAbbrechen->setObjectName(QStringLiteral("ButtonAbbrechen"));
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ButtonOK->setDefault(true);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch();
  knoepfe->addWidget(ButtonAbbrechen);
  knoepfe->addWidget(ButtonOK);
  senkrecht->addLayout(knoepfe);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

  // The disabled points field is left out of the chain.
  setTabOrder(LabeledEditQVAutorID, LabeledEditQVAutor);
  setTabOrder(LabeledEditQVAutor, LabeledEditQVemail);
  setTabOrder(LabeledEditQVemail, LabeledEditQVAufwandspunkteStunden);
  setTabOrder(LabeledEditQVAufwandspunkteStunden, LabeledEditQVBemerkung);
  setTabOrder(LabeledEditQVBemerkung, ComboBoxQVLizenz);
  setTabOrder(ComboBoxQVLizenz, ButtonAbbrechen);
  setTabOrder(ButtonAbbrechen, ButtonOK);

  // OKGesperrtWeil builds the reason list on demand; the handlers below rerun it for each of the
  // three inputs it reads.
  FSperre = new TSperrgruende(this, ButtonOK, [this] { return OKGesperrtWeil(); });
  connect(ComboBoxQVLizenz, &QComboBox::currentIndexChanged, this, [this] { FSperre->Pruefen(); });
  for (TLabeledEditQV* e : {LabeledEditQVAutorID, LabeledEditQVAufwandspunkteStunden})
    connect(e, &QLineEdit::textChanged, this, [this] { FSperre->Pruefen(); });
  // FormCreate writes the ID from the settings, so the first check must come after it.
  FormCreate();
  FSperre->Pruefen();
}

void TFormAutorabfrage::FormCreate() {
  FormularUebersetzen(this);
  // Otherwise a screen reader announces the chosen licence as the combo's name.
  NachBeschriftungBenennen(ComboBoxQVLizenz, LabelLizenz);
  if (!Einstellungen) return;
  // Only ID, name and e-mail come from the settings; the points are set to 0 and the remark
  // cleared, while hours and licence stay as created.
  LabeledEditQVAutorID->SetzeAlsInteger(Einstellungen->AutorID);
  LabeledEditQVAutor->setText(Einstellungen->AutorName);
  LabeledEditQVemail->setText(Einstellungen->AutorEMail);
  LabeledEditQVBewertungspunkte->SetzeAlsFloat(0);
  LabeledEditQVBemerkung->clear();
}

// Each reason is the field's caption without its shortcut marker, a colon, and a catalogue text
// looked up under "FormAutorabfrage." plus the key, with the German draft as fallback. An empty
// list means nothing holds OK back.
QStringList TFormAutorabfrage::OKGesperrtWeil() const {
  QStringList gruende;
  auto grund = [](const QLabel* Beschriftung, const QString& Schluessel, const char* Entwurf) {
    return OhneKuerzel(Beschriftung->text()) + QStringLiteral(": ") +
           Katalogtext(QStringLiteral("FormAutorabfrage.") + Schluessel, QString::fromUtf8(Entwurf));
  };
  if (!LabeledEditQVAutorID->GanzzahlGueltig())
    gruende << grund(LabeledEditQVAutorID->EditLabel(), QStringLiteral("KeineGanzzahl"),
                     "Keine ganze Zahl von -2147483648 bis 2147483647");
  if (!LabeledEditQVAufwandspunkteStunden->FloatGueltig())
    gruende << grund(LabeledEditQVAufwandspunkteStunden->EditLabel(), QStringLiteral("KeineZahl"),
                     "Keine Zahl (Komma oder Punkt vor den Nachkommastellen, ohne Tausenderpunkte)");
  // A licence code beyond the list, kept in FLizenzUnbekannt, counts as chosen even though no row
  // shows it.
  if (ComboBoxQVLizenz->currentIndex() < 0 && !FLizenzUnbekannt)
    gruende << grund(LabelLizenz, QStringLiteral("KeineLizenz"), "Keine Lizenz gewählt");
  return gruende;
}

void TFormAutorabfrage::SetAutor(const TAutor& Autor) {
  LabeledEditQVAutorID->SetzeAlsInteger(Autor.AutorID);
  LabeledEditQVAutor->setText(Autor.Name);
  LabeledEditQVemail->setText(Autor.eMail);
  // The points field shows the old effort value.
  LabeledEditQVBewertungspunkte->SetzeAlsFloat(Autor.AufwandAlt);
  LabeledEditQVAufwandspunkteStunden->SetzeAlsFloat(Autor.AufwandStunden);
  LabeledEditQVBemerkung->setText(Autor.Bemerkung);
  FAufwandAlt = Autor.AufwandAlt;
  FAufwandPunkte = Autor.AufwandPunkte;
  const int code = Autor.Lizenz;
  // Example with the six texts: code 4 selects row 4 and clears FLizenzUnbekannt; code 9 stores 9
  // and shows no row, and GetAutor returns 9 until the user picks a row. FLizenzUnbekannt changes
  // before the index because currentIndexChanged runs the check at once and must see the new
  // state.
  if (code < ComboBoxQVLizenz->count()) {
    FLizenzUnbekannt.reset();
    ComboBoxQVLizenz->setCurrentIndex(code);
  } else {
    FLizenzUnbekannt = Autor.Lizenz;
    ComboBoxQVLizenz->setCurrentIndex(-1);
  }
  // Covers a change of FLizenzUnbekannt alone, which fires no signal when the shown row stays the
  // same.
  FSperre->Pruefen();
}

TAutor TFormAutorabfrage::GetAutor() const {
  TAutor a;
  a.AutorID = LabeledEditQVAutorID->LeseAlsInteger();
  a.Name = LabeledEditQVAutor->text();
  a.eMail = LabeledEditQVemail->text();
  // Stored as float, so the value read is narrowed.
  a.AufwandStunden = static_cast<float>(LabeledEditQVAufwandspunkteStunden->LeseAlsFloat());
  a.Bemerkung = LabeledEditQVBemerkung->text();
  const int position = ComboBoxQVLizenz->currentIndex();
  // A chosen row wins over a kept unknown code; with neither, a.Lizenz keeps the value TAutor was
  // built with.
  if (position >= 0)
    a.Lizenz = static_cast<TLizenz>(position);
  else if (FLizenzUnbekannt)
    a.Lizenz = static_cast<TLizenz>(*FLizenzUnbekannt);
  // Returned as SetAutor left them, since no field edits them.
  a.AufwandAlt = FAufwandAlt;
  a.AufwandPunkte = FAufwandPunkte;
  return a;
}

}  // namespace kiro
