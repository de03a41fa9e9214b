/*
 * Dialog for the information block of a data file: its name and format version (read only),
 * authors, category, period of use, object ID, description and the files it needs.
 * TDateiInfoBearbeitungQV::Bearbeiten fills it from TDateiInfoFelder with Fuellen, shows it and,
 * on OK, writes the fields back with Auslesen. The authors live in the Autoren list, and the list
 * widget is rebuilt from it on show and after each author dialog. OK is greyed through
 * TSperrgruende while a date in use or the object ID is invalid. DateiInfoDialogInstallieren
 * registers one static instance of the editor.
 */
#include "components/DateiInfoForm.h"

#include "bilder/Bildersammlung.h"
#include "components/AutorabfrageForm.h"
#include "components/DateiDialogQV.h"
#include "components/DialogAnzeigen.h"
#include "components/DatumswahlQV.h"
#include "components/KategoriewahlForm.h"
#include "components/Kontextmenue.h"
#include "components/LabeledEditQV.h"
#include "components/Sperrgruende.h"
#include "components/StringGridQV.h"
#include "foundation/Dateitypen.h"
#include "foundation/Konvertierung.h"
#include "foundation/Meldung.h"
#include "foundation/Protokoll.h"
#include "foundation/Textdatei.h"
#include "foundation/Uebersetzen.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QKeySequence>
#include <QLineEdit>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QObject>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSize>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

namespace kiro {

namespace {

// Rows 0 to 59 of the file-type table, and through bits 0 and 1 also rows 64 and 65.
constexpr std::int64_t kAlleDateitypen = 0x0FFFFFFFFFFFFFFF;
constexpr int kBildKante = 20;

// Made without a parent; each caller here hands it to MitBeschriftung together with the dialog
// before it goes into a layout.
TLabeledEditQV* Edit(const char* Name, const char* Beschriftung) {
  auto* e = new TLabeledEditQV;
  e->setObjectName(QLatin1String(Name));
  e->EditLabel()->setText(QString::fromUtf8(Beschriftung));
  return e;
}

QIcon Bild(const char* Name) {
  TImageCollection* s = ImageCollectionKiroGesamt();
  // With no collection the icon is empty and the action shows text only.
  return s ? s->Icon(QLatin1String(Name)) : QIcon();
}

QAction* Aktion(QObject* Eltern, const char* Name, const char* Text, const char* BildName) {
  auto* a = new QAction(QString::fromUtf8(Text), Eltern);
  a->setObjectName(QLatin1String(Name));
  if (BildName) a->setIcon(Bild(BildName));
  return a;
}

QLabel* Beschriftung(QWidget* Eltern, const char* Name, const char* Text) {
  auto* l = new QLabel(QString::fromUtf8(Text), Eltern);
  l->setObjectName(QLatin1String(Name));
  return l;
}

// Tab and Shift+Tab move on from the description; Ctrl+Tab types a TAB into it.
class TStrgTabEinfuegen : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Plain Tab leaves the field because MemoBeschreibung has setTabChangesFocus. This filter takes
  // only Ctrl+Tab with no other modifier and consumes it. The cast relies on the filter being
  // installed on a QPlainTextEdit only.
  bool eventFilter(QObject* Objekt, QEvent* Ereignis) override {
    if (Ereignis->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(Ereignis);
      if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::ControlModifier) {
        static_cast<QPlainTextEdit*>(Objekt)->insertPlainText(QStringLiteral("\t"));
        return true;
      }
    }
    return QObject::eventFilter(Objekt, Ereignis);
  }
};

// Return and F2 on the author list edit the current author, the one a screen reader announced
// (the row is current, not selected, when the list is reached by Tab), instead of confirming
// the whole dialog.
class TAutorTasten : public QObject {
 public:
  TAutorTasten(QObject* Eltern, std::function<void()> Bearbeiten) : QObject(Eltern), FBearbeiten(std::move(Bearbeiten)) {}

 protected:
  bool eventFilter(QObject* Objekt, QEvent* Ereignis) override {
    if (Ereignis->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(Ereignis);
      const bool taste = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_F2;
      // The keypad flag is masked so that the keypad's Enter counts; with Shift, Ctrl or Alt the
      // key goes on to the list. Returning true keeps it from reaching the dialog's default
      // button.
      if (taste && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        FBearbeiten();
        return true;
      }
    }
    return QObject::eventFilter(Objekt, Ereignis);
  }

 private:
  std::function<void()> FBearbeiten;
};

TDatumswahlQV* Datumswahl(QWidget* Eltern, const char* Name) {
  auto* d = new TDatumswahlQV(Eltern);
  d->setObjectName(QLatin1String(Name));
  // Starts at the empty TDateTime value.
  d->setDateTime(TDateTime().AlsQDateTime());
  return d;
}

// Checking the box greys caption and picker and resets the picker to the empty value, so
// OKGesperrtWeil no longer looks at that date and Auslesen writes the empty value back.
void KeineAngabeAnwenden(QCheckBox* Box, QLabel* Beschriftung, TDatumswahlQV* Wahl) {
  const bool keine = Box->isChecked();
  Beschriftung->setEnabled(!keine);
  Wahl->setEnabled(!keine);
  if (keine) Wahl->setDateTime(TDateTime().AlsQDateTime());
}

// A reason OK is greyed for, led by the field's caption.
QString Grund(const QLabel* Beschriftung, const QString& Was) {
  return OhneKuerzel(Beschriftung->text()) + QStringLiteral(": ") + Was;
}

}  // namespace

// One list row per author: ID, hours, the licence as its numeric code, then the name, the e-mail
// in brackets and the remark.
QString TFormDateiInfo::Autorenzeile(const TAutor& a) {
  // Built piece by piece: the hours carry the locale's decimal separator, which the catalogue's
  // formatter never writes.
  return QStringLiteral("ID: ") + QString::number(a.AutorID) + QStringLiteral("; Stunden: ") +
         ZahlAnzeigen(a.AufwandStunden, 2) + QStringLiteral("; Lizenz:") + QString::number(int(a.Lizenz)) +
         QStringLiteral("; ") + a.Name + QStringLiteral(" (") + a.eMail + QStringLiteral(") ") + a.Bemerkung;
}

TFormDateiInfo::TFormDateiInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormDateiInfo"));
  setWindowTitle(QStringLiteral("Datei-Information"));
  // Maximise and system menu on, minimise off.
  setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint) &
                 ~Qt::WindowMinimizeButtonHint);
  setSizeGripEnabled(true);
  QFont schrift = font();
  schrift.setFamily(QStringLiteral("Tahoma"));
  setFont(schrift);
  resize(580, 640);

  ActionAutorAnfuegen = Aktion(this, "ActionAutorAnfuegen", "Autor anfügen...", "icon_smiliegrau");
  ActionEmailAutoren = Aktion(this, "ActionEmailAutoren", "E-Mail an Autoren", nullptr);
  ActionEmailAutoren->setEnabled(false);  // no operation behind it
  ActionFarbe = Aktion(this, "ActionFarbe", "...", nullptr);
  ActionFarbe->setProperty("Tag", 1);
  ActionFarbe->setIconText(ActionFarbe->text());  // Qt would strip the dots from a button text
  ActionZeileNeu = Aktion(this, "ActionZeileNeu", "Neue Zeile", "icon_neu");
  ActionZeileLoeschen = Aktion(this, "ActionZeileLoeschen", "Zeile löschen", "icon_loeschen");
  ActionDateiWahl = Aktion(this, "ActionDateiWahl", "Neue Datei auswählen...", "icon_oeffnen");

  LabeledEditQVDateiname = Edit("LabeledEditQVDateiname", "Dateiname");
  LabeledEditQVVersion = Edit("LabeledEditQVVersion", "Dateiformat-Version");
  for (TLabeledEditQV* e : {LabeledEditQVDateiname, LabeledEditQVVersion}) {
    // Read-only fields take the Button colour as background, so they look different from editable
    // ones.
    e->setReadOnly(true);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
    e->setPalette(p);
  }
  LabeledEditQVVersion->setFixedWidth(130);
  auto* zeileDatei = new QHBoxLayout;
  zeileDatei->addWidget(MitBeschriftung(LabeledEditQVDateiname, this), 1);
  zeileDatei->addWidget(MitBeschriftung(LabeledEditQVVersion, this));

  LabelAutoren = Beschriftung(this, "LabelAutoren", "Autoren");
  ListBoxAutoren = new QListWidget(this);
  ListBoxAutoren->setObjectName(QStringLiteral("ListBoxAutoren"));
  ListBoxAutoren->setMaximumHeight(90);
  SpTBXPopupMenuAutor = new QMenu(this);
  SpTBXPopupMenuAutor->setObjectName(QStringLiteral("SpTBXPopupMenuAutor"));
  SpTBXPopupMenuAutor->addAction(ActionAutorAnfuegen);
  SpTBXPopupMenuAutor->addAction(ActionEmailAutoren);

  LabeledEditQVKategorie = Edit("LabeledEditQVKategorie", "Kategorie");
  BitBtnFarbe = new QToolButton(this);
  BitBtnFarbe->setObjectName(QStringLiteral("BitBtnFarbe"));
  BitBtnFarbe->setDefaultAction(ActionFarbe);
  BitBtnFarbe->setToolButtonStyle(Qt::ToolButtonTextOnly);
  BitBtnFarbe->setProperty("Tag", 1);
  auto* zeileKategorie = new QHBoxLayout;
  zeileKategorie->addWidget(MitBeschriftung(LabeledEditQVKategorie, this), 1);
  zeileKategorie->addWidget(BitBtnFarbe, 0, Qt::AlignBottom);

  LabelEinsatzAb = Beschriftung(this, "LabelEinsatzAb", "Einsetzbar ab");
  DateTimePickerEinsatzAb = Datumswahl(this, "DateTimePickerEinsatzAb");
  CheckBoxEinsatzAbKeineAngabe = new QCheckBox(QStringLiteral("Keine Angabe"), this);
  CheckBoxEinsatzAbKeineAngabe->setObjectName(QStringLiteral("CheckBoxEinsatzAbKeineAngabe"));
  LabelEinsatzBis = Beschriftung(this, "LabelEinsatzBis", "Einsetzbar bis");
  DateTimePickerEinsatzBis = Datumswahl(this, "DateTimePickerEinsatzBis");
  CheckBoxEinsatzbisKeineAngabe = new QCheckBox(QStringLiteral("Keine Angabe"), this);
  CheckBoxEinsatzbisKeineAngabe->setObjectName(QStringLiteral("CheckBoxEinsatzbisKeineAngabe"));
  auto* zeileZeitraum = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{LabelEinsatzAb, DateTimePickerEinsatzAb,
                                                    CheckBoxEinsatzAbKeineAngabe})
    zeileZeitraum->addWidget(w);
  zeileZeitraum->addSpacing(24);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelEinsatzBis, DateTimePickerEinsatzBis,
                                                    CheckBoxEinsatzbisKeineAngabe})
    zeileZeitraum->addWidget(w);
  zeileZeitraum->addStretch();

  LabeledEditQVObjektID = Edit("LabeledEditQVObjektID", "Objekt-ID");
  LabeledEditQVObjektID->setFixedWidth(160);
  LabelBeschreibung = Beschriftung(this, "LabelBeschreibung", "Kurze Beschreibung");
  MemoBeschreibung = new QPlainTextEdit(this);
  MemoBeschreibung->setObjectName(QStringLiteral("MemoBeschreibung"));
  MemoBeschreibung->setMaximumHeight(80);
  MemoBeschreibung->setTabChangesFocus(true);
  MemoBeschreibung->installEventFilter(new TStrgTabEinfuegen(MemoBeschreibung));

  LabelDateien = Beschriftung(this, "LabelDateien", "Dateien, die von dieser Datei benötigt werden");
  StringGridQVDateien = new TStringGridQV(this);
  StringGridQVDateien->setObjectName(QStringLiteral("StringGridQVDateien"));
  // One column and two rows: row 1 is the first file row, since Fuellen and Auslesen start at row
  // 1.
  StringGridQVDateien->ColCountSetzen(1);
  StringGridQVDateien->FixedColsSetzen(0);
  StringGridQVDateien->RowCountSetzen(2);
  StringGridQVDateien->setColumnWidth(0, 528);
  StringGridQVDateien->horizontalHeader()->setStretchLastSection(true);
  StringGridQVDateien->verticalHeader()->setDefaultSectionSize(20);
  // Cells change only through the actions and Fuellen, never by typing.
  StringGridQVDateien->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SpTBXPopupMenuDateien = new QMenu(this);
  SpTBXPopupMenuDateien->setObjectName(QStringLiteral("SpTBXPopupMenuDateien"));
  SpTBXPopupMenuDateien->addAction(ActionDateiWahl);
  SpTBXPopupMenuDateien->addAction(ActionZeileNeu);
  SpTBXPopupMenuDateien->addSeparator();
  SpTBXPopupMenuDateien->addAction(ActionZeileLoeschen);

  ButtonAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
  ButtonAbbrechen->setObjectName(QStringLiteral("ButtonAbbrechen"));
  ButtonAbbrechen->setAutoDefault(false);
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ButtonOK->setDefault(true);
  auto* zeileKnoepfe = new QHBoxLayout;
  zeileKnoepfe->addStretch();
  zeileKnoepfe->addWidget(ButtonAbbrechen);
  zeileKnoepfe->addWidget(ButtonOK);

  OpenDialogQVDatei = new TOpenDialogQV(this);
  OpenDialogQVDatei->setObjectName(QStringLiteral("OpenDialogQVDatei"));
  OpenDialogQVDatei->setFileMode(QFileDialog::ExistingFile);
  // Every file type is offered, and the all-files filter is preselected.
  OpenDialogQVDatei->KiroFilter = kAlleDateitypen;
  OpenDialogQVDatei->KiroFilterStart = Datei_alle;

  auto* senkrecht = new QVBoxLayout(this);
  senkrecht->addLayout(zeileDatei);
  senkrecht->addWidget(LabelAutoren);
  senkrecht->addWidget(ListBoxAutoren);
  senkrecht->addLayout(zeileKategorie);
  senkrecht->addLayout(zeileZeitraum);
  senkrecht->addWidget(MitBeschriftung(LabeledEditQVObjektID, this), 0, Qt::AlignLeft);
  senkrecht->addWidget(LabelBeschreibung);
  senkrecht->addWidget(MemoBeschreibung);
  senkrecht->addWidget(LabelDateien);
  senkrecht->addWidget(StringGridQVDateien, 1);
  senkrecht->addLayout(zeileKnoepfe);

  // Top to bottom, left to right, as the window shows them.
  QWidget* const kette[] = {LabeledEditQVDateiname, LabeledEditQVVersion, ListBoxAutoren, LabeledEditQVKategorie,
                             BitBtnFarbe, DateTimePickerEinsatzAb, CheckBoxEinsatzAbKeineAngabe,
                             DateTimePickerEinsatzBis, CheckBoxEinsatzbisKeineAngabe, LabeledEditQVObjektID,
                             MemoBeschreibung, StringGridQVDateien, ButtonAbbrechen, ButtonOK};
  // Each pair links a widget to the next one; captions are left out because they take no focus.
  for (std::size_t i = 1; i < std::size(kette); ++i) setTabOrder(kette[i - 1], kette[i]);

  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
  connect(CheckBoxEinsatzAbKeineAngabe, &QCheckBox::clicked, this, [this] { CheckBoxEinsatzAbKeineAngabeClick(); });
  // Both boxes use one handler, which updates both dates.
  connect(CheckBoxEinsatzbisKeineAngabe, &QCheckBox::clicked, this, [this] { CheckBoxEinsatzAbKeineAngabeClick(); });
  connect(ListBoxAutoren, &QListWidget::itemDoubleClicked, this, [this] { ListBoxAutorenDblClick(); });
  // The list owns the filter; it edits the current row even when nothing is selected.
  ListBoxAutoren->installEventFilter(new TAutorTasten(ListBoxAutoren, [this] { AutorBearbeiten(ListBoxAutoren->currentRow()); }));
  // The add and remove actions have keys of their own, beside Shift+F10 for the whole menu.
  ActionAutorAnfuegen->setShortcut(QKeySequence(Qt::Key_Insert));
  ActionZeileNeu->setShortcut(QKeySequence(Qt::Key_Insert));
  ActionZeileLoeschen->setShortcut(QKeySequence(Qt::Key_Delete));
  KontextmenueAnbinden(ListBoxAutoren, SpTBXPopupMenuAutor);
  KontextmenueAnbinden(StringGridQVDateien, SpTBXPopupMenuDateien);
  connect(ActionAutorAnfuegen, &QAction::triggered, this, [this] { ActionAutorAnfuegenExecute(); });
  connect(ActionFarbe, &QAction::triggered, this, [this] { ActionFarbeExecute(); });
  connect(ActionZeileNeu, &QAction::triggered, this, [this] { ActionZeileNeuExecute(); });
  connect(ActionZeileLoeschen, &QAction::triggered, this, [this] { ActionZeileLoeschenExecute(); });
  connect(ActionDateiWahl, &QAction::triggered, this, [this] { ActionDateiWahlExecute(); });

  // Runs before the naming calls below, so they read the captions it leaves.
  FormularUebersetzen(this);
  NachBeschriftungBenennen(ListBoxAutoren, LabelAutoren);
  NachBeschriftungBenennen(DateTimePickerEinsatzAb, LabelEinsatzAb);
  NachBeschriftungBenennen(DateTimePickerEinsatzBis, LabelEinsatzBis);
  NachBeschriftungBenennen(MemoBeschreibung, LabelBeschreibung);
  NachBeschriftungBenennen(StringGridQVDateien, LabelDateien);
  BildknopfBenennen(BitBtnFarbe, QStringLiteral("Kategorie wählen..."));
  // Both boxes read "Keine Angabe": a reader tells them apart by the date each belongs to.
  CheckBoxEinsatzAbKeineAngabe->setAccessibleName(Grund(LabelEinsatzAb, OhneKuerzel(CheckBoxEinsatzAbKeineAngabe->text())));
  CheckBoxEinsatzbisKeineAngabe->setAccessibleName(Grund(LabelEinsatzBis, OhneKuerzel(CheckBoxEinsatzbisKeineAngabe->text())));
  // Both pickers get this hint, and it later forms the reason OKGesperrtWeil gives for an invalid
  // date.
  const QString keinDatum = Katalogtext(QStringLiteral("FormDateiInfo.KeinDatum"), QStringLiteral("Kein gültiges Datum (TT.MM.JJJJ)"));
  DateTimePickerEinsatzAb->HinweisSetzen(keinDatum);
  DateTimePickerEinsatzBis->HinweisSetzen(keinDatum);

  // The reason list comes from OKGesperrtWeil. The pickers' validity signal and the ID field's
  // text rerun it, and checkbox changes rerun it through EinsatzzeitraumAktualisieren.
  FSperre = new TSperrgruende(this, ButtonOK, [this] { return OKGesperrtWeil(); });
  for (TDatumswahlQV* d : {DateTimePickerEinsatzAb, DateTimePickerEinsatzBis})
    connect(d, &TDatumswahlQV::GueltigkeitGeaendert, this, [this] { FSperre->Pruefen(); });
  connect(LabeledEditQVObjektID, &QLineEdit::textChanged, this, [this] { FSperre->Pruefen(); });
  FSperre->Pruefen();
}

QStringList TFormDateiInfo::OKGesperrtWeil() const {
  QStringList gruende;
  const std::pair<QLabel*, TDatumswahlQV*> daten[] = {{LabelEinsatzAb, DateTimePickerEinsatzAb},
                                                      {LabelEinsatzBis, DateTimePickerEinsatzBis}};
  for (const auto& [beschriftung, wahl] : daten)
    if (wahl->isEnabled() && !wahl->Gueltig()) gruende << Grund(beschriftung, wahl->Hinweis());
  if (!LabeledEditQVObjektID->GanzzahlGueltig())
    gruende << Grund(LabeledEditQVObjektID->EditLabel(),
                     Katalogtext(QStringLiteral("FormDateiInfo.KeineGanzzahl"),
                                 QStringLiteral("Keine ganze Zahl von -2147483648 bis 2147483647")));
  return gruende;
}

void TFormDateiInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows, such as the system restoring the window, do not refill the dialog, so edits
  // on screen are kept.
  if (!event->spontaneous()) FormShow();
}

void TFormDateiInfo::FormShow() {
  AutorenAnzeigen();
  // Fuellen sets the boxes with setChecked, which emits no clicked, so their effect on the pickers
  // is first applied here.
  EinsatzzeitraumAktualisieren();
}

void TFormDateiInfo::CheckBoxEinsatzAbKeineAngabeClick() { EinsatzzeitraumAktualisieren(); }

void TFormDateiInfo::AutorenAnzeigen() {
  ListBoxAutoren->clear();
  for (const TAutor& a : std::as_const(Autoren)) ListBoxAutoren->addItem(Autorenzeile(a));
}

void TFormDateiInfo::EinsatzzeitraumAktualisieren() {
  KeineAngabeAnwenden(CheckBoxEinsatzAbKeineAngabe, LabelEinsatzAb, DateTimePickerEinsatzAb);
  KeineAngabeAnwenden(CheckBoxEinsatzbisKeineAngabe, LabelEinsatzBis, DateTimePickerEinsatzBis);
  // Guarded because FSperre is created only at the end of the constructor.
  if (FSperre) FSperre->Pruefen();
}

void TFormDateiInfo::ListBoxAutorenDblClick() {
  // A double-click edits only a row the mouse has selected.
  const QListWidgetItem* zeile = ListBoxAutoren->currentItem();
  // -1 makes AutorBearbeiten beep.
  AutorBearbeiten(zeile && zeile->isSelected() ? ListBoxAutoren->currentRow() : -1);
}

void TFormDateiInfo::AutorBearbeiten(int zeile) {
  Abgesichert(QStringLiteral("Autor bearbeiten"), [this, zeile] {
    // Covers -1 from an empty list or no current row.
    if (zeile < 0 || zeile >= Autoren.size()) {
      QApplication::beep();
      return;
    }
    TFormAutorabfrage dialog(this);
    dialog.SetAutor(Autoren[zeile]);
    if (DialogAnzeigen(dialog) != mrOk) return;
    Autoren[zeile] = dialog.GetAutor();
    AutorenAnzeigen();
    // clear() in AutorenAnzeigen dropped the current row, so it is put back on the edited author.
    ListBoxAutoren->setCurrentRow(zeile);
  });
}

void TFormDateiInfo::ActionAutorAnfuegenExecute() {
  Abgesichert(QStringLiteral("Autor anfügen"), [this] {
    TFormAutorabfrage dialog(this);
    if (DialogAnzeigen(dialog) != mrOk) return;
    // Appended at the end and shown at once; the new row is not made current.
    Autoren.append(dialog.GetAutor());
    AutorenAnzeigen();
  });
}

void TFormDateiInfo::ActionFarbeExecute() {
  Abgesichert(QStringLiteral("Kategoriewahl"), [this] {
    TFormKategoriewahl dialog(this);
    QString fehler;
    // On failure the dialog is not shown and the reason text is reported.
    if (!dialog.Init(2, &fehler)) {
      FehlerMelden(fehler);
      return;
    }
    if (DialogAnzeigen(dialog) != mrOk) return;
    const QString pfad = dialog.Kategoriepfad();
    // An empty path keeps the old category.
    if (!pfad.isEmpty()) LabeledEditQVKategorie->setText(pfad);
  });
}

void TFormDateiInfo::ActionZeileNeuExecute() { StringGridQVDateien->ZeileEinfuegen(-1); }

void TFormDateiInfo::ActionZeileLoeschenExecute() { StringGridQVDateien->ZeileLoeschen(-1); }

void TFormDateiInfo::ActionDateiWahlExecute() {
  Abgesichert(QStringLiteral("Datei auswählen"), [this] {
    if (!OpenDialogQVDatei->Execute()) return;
    // Data files name their files relative to a data folder, with Windows separators.
    QString pfad = RelativerPfad(OpenDialogQVDatei->FileName);
    pfad.replace(u'/', u'\\');
    const int zeile = StringGridQVDateien->ZeileEinfuegen(-1);
    // Row 0 is not a file row, so a result of 0 or less stores nothing.
    if (zeile > 0) StringGridQVDateien->CellsSetzen(0, zeile, pfad);
  });
}

void TFormDateiInfo::Fuellen(const TDateiInfoFelder& f) {
  LabeledEditQVVersion->setText(f.Version);
  LabeledEditQVDateiname->setText(f.Dateiname);
  LabeledEditQVObjektID->SetzeAlsInteger(f.ObjektID);
  // Lines are joined with '\n' here and split again by TextZeilen in Auslesen.
  MemoBeschreibung->setPlainText(f.Beschreibung.join(u'\n'));
  Autoren = f.Autoren;
  // The dates are set even when empty; the boxes set next decide whether they are used.
  DateTimePickerEinsatzAb->setDateTime(f.EinsatzAb.AlsQDateTime());
  DateTimePickerEinsatzBis->setDateTime(f.EinsatzBis.AlsQDateTime());
  LabeledEditQVKategorie->setText(f.Kategorie);
  CheckBoxEinsatzAbKeineAngabe->setChecked(f.EinsatzAb.IstLeer());
  CheckBoxEinsatzbisKeineAngabe->setChecked(f.EinsatzBis.IstLeer());
  // At least two rows, so one empty file row exists; three files give four rows, filled in rows 1
  // to 3.
  StringGridQVDateien->RowCountSetzen(std::max<int>(2, f.Dateien.size() + 1));
  for (int i = 0; i < f.Dateien.size(); ++i) StringGridQVDateien->CellsSetzen(0, i + 1, f.Dateien[i]);
}

void TFormDateiInfo::Auslesen(TDateiInfoFelder& f) const {
  f.Autoren = Autoren;
  f.Beschreibung = TextZeilen(MemoBeschreibung->toPlainText());
  f.ObjektID = LabeledEditQVObjektID->LeseAlsInteger();
  // A date whose box is checked reads back as the empty value set by KeineAngabeAnwenden.
  f.EinsatzAb = TDateTime::AusQDateTime(DateTimePickerEinsatzAb->dateTime());
  f.EinsatzBis = TDateTime::AusQDateTime(DateTimePickerEinsatzBis->dateTime());
  f.Kategorie = LabeledEditQVKategorie->text();
  f.Dateien.clear();
  // Every row from 1 on is written back, blank ones included.
  for (int z = 1; z < StringGridQVDateien->RowCount(); ++z) f.Dateien.append(StringGridQVDateien->Cells(0, z));
}

int TDateiInfoBearbeitungQV::Bearbeiten(TDateiInfoFelder& Felder) {
  // QApplication::activeWindow() is null when no window of the application is active, and then the
  // dialog has no parent.
  TFormDateiInfo dialog(QApplication::activeWindow());
  dialog.Fuellen(Felder);
  const int ergebnis = DialogAnzeigen(dialog);
  // Only OK writes back; any other result leaves Felder untouched.
  if (ergebnis == mrOk) dialog.Auslesen(Felder);
  return ergebnis;
}

void DateiInfoDialogInstallieren() {
  // One static editor for the whole run of the program; DateiInfoBearbeitung() is pointed at it,
  // and repeated calls set the same pointer.
  static TDateiInfoBearbeitungQV dialog;
  DateiInfoBearbeitung() = &dialog;
}

}  // namespace kiro
