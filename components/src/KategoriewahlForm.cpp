/*
 * A dialog for editing a category tree that is kept in a text file, one node per line and indented
 * by tabs. Init picks the file from a type number and prefers the copy in the user's data folder
 * over the official one. KategorienLaden builds the whole tree and remembers the file's byte-order
 * mark. KategorienSpeichern writes the tree back in the same indented form and with the same mark.
 * Kategoriepfad gives the selected node's path joined by backslashes.
 */
#include "components/KategoriewahlForm.h"

#include "bilder/Bildersammlung.h"
#include "components/DateiDialogQV.h"
#include "components/DialogAnzeigen.h"
#include "foundation/Dateitypen.h"
#include "foundation/Formatieren.h"
#include "foundation/Ordner.h"
#include "foundation/Pfade.h"
#include "foundation/Protokoll.h"
#include "foundation/Textdatei.h"
#include "foundation/Uebersetzen.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QChar>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QList>
#include <QPushButton>
#include <QSize>
#include <QStringConverterBase>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <cstdint>
#include <optional>

namespace kiro {

namespace {

constexpr std::int64_t kBaumdateien = 0x3000000000;  // rows 36 (folder links) and 37 (text files)
constexpr int kBildKante = 19;

// An auto-raised tool button that shows only an icon; if no image collection is available, the
// button has no icon at all.
QToolButton* Bildknopf(QWidget* Eltern, const char* Name, const char* Bild) {
  auto* b = new QToolButton(Eltern);
  b->setObjectName(QLatin1String(Name));
  b->setProperty("Tag", 1);  // image only: nothing to translate
  if (TImageCollection* s = ImageCollectionKiroGesamt()) b->setIcon(s->Icon(QLatin1String(Bild)));
  b->setIconSize(QSize(kBildKante, kBildKante));
  b->setAutoRaise(true);
  return b;
}

// Only a byte-order mark at the very start decides the encoding; a file without one counts as
// Ansi.
TFormKategoriewahl::TKodierung KodierungErkennen(const QByteArray& b) {
  if (b.startsWith("\xEF\xBB\xBF")) return TFormKategoriewahl::TKodierung::Utf8;
  if (b.startsWith("\xFF\xFE")) return TFormKategoriewahl::TKodierung::Utf16LE;
  if (b.startsWith("\xFE\xFF")) return TFormKategoriewahl::TKodierung::Utf16BE;
  return TFormKategoriewahl::TKodierung::Ansi;
}

// Writes the same mark that KodierungErkennen found, so a file that is loaded and saved keeps its
// encoding; Ansi text goes through TextVerschluesseln.
QByteArray Kodieren(const QString& Text, TFormKategoriewahl::TKodierung k) {
  using K = TFormKategoriewahl::TKodierung;
  switch (k) {
    case K::Utf16LE: {
      QStringEncoder e(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
      return e.encode(Text);
    }
    case K::Utf16BE: {
      QStringEncoder e(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
      return e.encode(Text);
    }
    case K::Utf8:
      return QByteArrayLiteral("\xEF\xBB\xBF") + Text.toUtf8();
    case K::Ansi:
      break;
  }
  return TextVerschluesseln(Text);
}

// Depth-first, each node before its children, with one tab per level and CRLF line ends; this is
// the form KategorienLaden reads back, so a child of a top node gets exactly one tab.
void Schreiben(const QTreeWidgetItem* Knoten, int Ebene, QString& Text) {
  Text += QString(Ebene, u'\t') + Knoten->text(0) + QStringLiteral("\r\n");
  for (int i = 0; i < Knoten->childCount(); ++i) Schreiben(Knoten->child(i), Ebene + 1, Text);
}

// Every node can be renamed in place, by the edit triggers set on the tree.
QTreeWidgetItem* NeuerKnoten(const QString& Text) {
  auto* k = new QTreeWidgetItem(QStringList{Text});
  k->setFlags(k->flags() | Qt::ItemIsEditable);
  return k;
}

}  // namespace

TFormKategoriewahl::TFormKategoriewahl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormKategoriewahl"));
  setWindowTitle(QStringLiteral("Kategoriewahl"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(true);
  QFont schrift = font();
  schrift.setFamily(QStringLiteral("Tahoma"));
  setFont(schrift);
  resize(420, 460);

  TreeViewFarben = new QTreeWidget(this);
  TreeViewFarben->setObjectName(QStringLiteral("TreeViewFarben"));
  TreeViewFarben->setHeaderHidden(true);
  TreeViewFarben->setColumnCount(1);
  TreeViewFarben->setIndentation(15);
  TreeViewFarben->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeViewFarben->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::SelectedClicked);

  ButtonHinzufuegen = new QPushButton(QStringLiteral("Feld hinzufügen"), this);
  ButtonHinzufuegen->setObjectName(QStringLiteral("ButtonHinzufuegen"));
  BitBtnBaumAufklappen = Bildknopf(this, "BitBtnBaumAufklappen", "icon_ausklappen");
  BitBtnBaumEinklappen = Bildknopf(this, "BitBtnBaumEinklappen", "icon_einklappen");
  SpeedButtonLaden = Bildknopf(this, "SpeedButtonLaden", "icon_oeffnen");
  SpeedButtonSpeichern = Bildknopf(this, "SpeedButtonSpeichern", "icon_speichern");
  ButtonAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
  ButtonAbbrechen->setObjectName(QStringLiteral("ButtonAbbrechen"));
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ButtonOK->setDefault(true);
  ButtonHinzufuegen->setAutoDefault(false);
  ButtonAbbrechen->setAutoDefault(false);

  OpenDialogQVKategorie = new TOpenDialogQV(this);
  OpenDialogQVKategorie->setObjectName(QStringLiteral("OpenDialogQVKategorie"));
  OpenDialogQVKategorie->setFileMode(QFileDialog::ExistingFile);
  SaveDialogQVKategorie = new TSaveDialogQV(this);
  SaveDialogQVKategorie->setObjectName(QStringLiteral("SaveDialogQVKategorie"));
  // Turning the option off makes the save dialog ask before it overwrites an existing file.
  SaveDialogQVKategorie->setOption(QFileDialog::DontConfirmOverwrite, false);
  // Both file dialogs share the same filter and start on text files.
  for (TKiroDateiDialog* d : {static_cast<TKiroDateiDialog*>(OpenDialogQVKategorie),
                              static_cast<TKiroDateiDialog*>(SaveDialogQVKategorie)}) {
    d->KiroFilter = kBaumdateien;
    d->KiroFilterStart = Datei_txt;
  }

  auto* knoepfe = new QHBoxLayout;
  knoepfe->addWidget(ButtonHinzufuegen);
  for (QToolButton* b : {BitBtnBaumAufklappen, BitBtnBaumEinklappen, SpeedButtonLaden, SpeedButtonSpeichern})
    knoepfe->addWidget(b);
  knoepfe->addStretch();
  knoepfe->addWidget(ButtonAbbrechen);
  knoepfe->addWidget(ButtonOK);
  auto* senkrecht = new QVBoxLayout(this);
  senkrecht->addWidget(TreeViewFarben, 1);
  senkrecht->addLayout(knoepfe);

  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
  connect(ButtonHinzufuegen, &QPushButton::clicked, this, [this] { ButtonHinzufuegenClick(); });
  connect(BitBtnBaumAufklappen, &QToolButton::clicked, this, [this] { BitBtnBaumAufklappenClick(); });
  connect(BitBtnBaumEinklappen, &QToolButton::clicked, this, [this] { BitBtnBaumEinklappenClick(); });
  connect(SpeedButtonLaden, &QToolButton::clicked, this, [this] { SpeedButtonLadenClick(); });
  connect(SpeedButtonSpeichern, &QToolButton::clicked, this, [this] { SpeedButtonSpeichernClick(); });

  // Comes before the accessible name below, so the tree takes the window title as this call leaves
  // it.
  FormularUebersetzen(this);
  // The tree is the category choice the window is named after.
  TreeViewFarben->setAccessibleName(windowTitle());
  BildknopfBenennen(BitBtnBaumAufklappen, QStringLiteral("Alle aufklappen"));
  BildknopfBenennen(BitBtnBaumEinklappen, QStringLiteral("Alle einklappen"));
  BildknopfBenennen(SpeedButtonLaden, QStringLiteral("Baum laden..."));
  BildknopfBenennen(SpeedButtonSpeichern, QStringLiteral("Baum speichern..."));
}

// Type 1 and type 2 each select one file name; any other number fails with a message and leaves
// the tree unchanged.
bool TFormKategoriewahl::Init(int Typ, QString* Fehler) {
  QString name;
  if (Typ == 1)
    name = QStringLiteral("colouring.txt");
  else if (Typ == 2)
    name = QStringLiteral("categories.txt");
  else {
    if (Fehler) *Fehler = Formatieren(QStringLiteral("Unbekannter Baum (%d)"), {Typ});
    return false;
  }
  const QString setup = QStringLiteral("_Setup");
  for (TKiroDateiDialog* d : {static_cast<TKiroDateiDialog*>(OpenDialogQVKategorie),
                              static_cast<TKiroDateiDialog*>(SaveDialogQVKategorie)}) {
    // Both file dialogs open in the official setup folder, with the chosen name already filled in.
    d->DefaultFolder = DatenverzeichnisOffiziell + setup;
    d->FileName = name;
  }
  // Through the checked join: an empty folder is the current folder, never the drive's root.
  const QString eigene = SicherVerbinden(Datenverzeichnis, setup + u'/' + name).value_or(QString());
  // The user's copy is used only if the join succeeds and names an existing file; otherwise the
  // official path is used, and an empty string if that join fails.
  if (!eigene.isEmpty() && QFileInfo(eigene).isFile()) return KategorienLaden(eigene, Fehler);
  return KategorienLaden(SicherVerbinden(DatenverzeichnisOffiziell, setup + u'/' + name).value_or(QString()), Fehler);
}

// The level of a line is its count of leading tabs or spaces. kette holds one node for each level
// above the current line. Lines "A", "\tB", "\t\tC", "\tD" give kette [A], [A,B], [A,B,C], and
// then [A,D], with D a child of A.
bool TFormKategoriewahl::KategorienLaden(const QString& Datei, QString* Fehler) {
  QByteArray bytes;
  QString grund;
  if (!DateiLesen(Datei, bytes, &grund)) {
    if (Fehler) *Fehler = Formatieren(QStringLiteral("Datei \"%s\" kann nicht geöffnet werden"), {Datei}) +
                          QStringLiteral(" (") + grund + u')';
    return false;
  }
  // The whole tree is built aside first, so a bad line leaves the shown tree alone.
  QList<QTreeWidgetItem*> oben;
  QList<QTreeWidgetItem*> kette;  // the last node of each level down to the line before
  for (const QString& zeile : TextZeilen(TextEntschluesseln(bytes))) {
    if (zeile.isEmpty()) continue;
    int ebene = 0;
    while (ebene < zeile.size() && (zeile[ebene] == u'\t' || zeile[ebene] == u' ')) ++ebene;
    const QString text = zeile.mid(ebene);
    // A line may go at most one level deeper than the line before it: "\t\tX" right after "A" has
    // level 2 while kette holds 1, so loading fails.
    if (ebene > kette.size()) {
      // Only the top nodes are deleted here; each child belongs to its parent and goes with it.
      qDeleteAll(oben);
      if (Fehler) *Fehler = Formatieren(QStringLiteral("Ungültige Ebene (%d) für Eintrag \"%s\""), {ebene, text});
      return false;
    }
    QTreeWidgetItem* k = NeuerKnoten(text);
    if (ebene == 0)
      oben.append(k);
    else
      kette[ebene - 1]->addChild(k);
    // Cuts off the deeper levels of the last branch, so the next line can only attach to this node
    // or to one of its ancestors.
    kette.resize(ebene);
    kette.append(k);
  }
  // The old tree is replaced only after every line has parsed.
  TreeViewFarben->clear();
  TreeViewFarben->addTopLevelItems(oben);
  // Remembered for KategorienSpeichern, so a save keeps the encoding of the file last loaded.
  FKodierung = KodierungErkennen(bytes);
  return true;
}

bool TFormKategoriewahl::KategorienSpeichern(const QString& Datei, QString* Fehler) {
  QString text;
  // With no top nodes the text stays empty, and only the encoding's mark, if any, is written.
  for (int i = 0; i < TreeViewFarben->topLevelItemCount(); ++i) Schreiben(TreeViewFarben->topLevelItem(i), 0, text);
  QString grund;
  if (DateiErsetzen(Datei, Kodieren(text, FKodierung), &grund)) return true;
  if (Fehler) *Fehler = Formatieren(QStringLiteral("Datei \"%s\" kann nicht geschrieben werden"), {Datei}) +
                        QStringLiteral(" (") + grund + u')';
  return false;
}

QTreeWidgetItem* TFormKategoriewahl::GewaehlterKnoten() const {
  // The selection, not the current item: Qt makes the first node current as soon as the tree
  // takes the focus, before the user has picked anything.
  const QList<QTreeWidgetItem*> gewaehlt = TreeViewFarben->selectedItems();
  return gewaehlt.isEmpty() ? nullptr : gewaehlt.first();
}

// Walks up from the selection and puts each name in front: C under B under A gives "\A\B\C"; with
// nothing selected the path is empty.
QString TFormKategoriewahl::Kategoriepfad() const {
  QString pfad;
  for (const QTreeWidgetItem* k = GewaehlterKnoten(); k; k = k->parent()) pfad = u'\\' + k->text(0) + pfad;
  return pfad;
}

// The new node starts with an empty name. It goes under the selected node, which is expanded so it
// can be seen, or at the top level when nothing is selected.
void TFormKategoriewahl::ButtonHinzufuegenClick() {
  QTreeWidgetItem* neu = NeuerKnoten(QString());
  if (QTreeWidgetItem* gewaehlt = GewaehlterKnoten()) {
    gewaehlt->addChild(neu);
    gewaehlt->setExpanded(true);
  } else {
    TreeViewFarben->addTopLevelItem(neu);
  }
}

void TFormKategoriewahl::BitBtnBaumAufklappenClick() { TreeViewFarben->expandAll(); }

void TFormKategoriewahl::BitBtnBaumEinklappenClick() { TreeViewFarben->collapseAll(); }

// Closing the file dialog without a choice ends the action quietly; a file that cannot be loaded
// is reported, and the tree shown stays as it was.
void TFormKategoriewahl::SpeedButtonLadenClick() {
  Abgesichert(QStringLiteral("Kategorien laden"), [this] {
    if (!OpenDialogQVKategorie->Execute()) return;
    QString fehler;
    if (!KategorienLaden(OpenDialogQVKategorie->FileName, &fehler)) FehlerMelden(fehler);
  });
}

// Closing the dialog without a choice writes nothing; a failed write is reported, and the tree
// shown is unchanged either way.
void TFormKategoriewahl::SpeedButtonSpeichernClick() {
  Abgesichert(QStringLiteral("Kategorien speichern"), [this] {
    if (!SaveDialogQVKategorie->Execute()) return;
    QString fehler;
    if (!KategorienSpeichern(SaveDialogQVKategorie->FileName, &fehler)) FehlerMelden(fehler);
  });
}

}  // namespace kiro
