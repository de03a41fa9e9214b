/*
 * Tests the web installer's main window and its info window with gtest, building each main window
 * through the Fensterumgebung fixture. The fixture's Fenster() uses the fake drive list in
 * Laufwerke, the home folder Heim, the local HTTP server Server and the folder-chooser hook
 * OrdnerWaehlen. A parameterised suite runs all sixteen edition flag combinations against every
 * install mode, drive, target and server state, and compares the visibility and enablement of each
 * control with the rule table in Erwarten. The other tests cover the states before and after the
 * first show, child object names, anchoring on resize, the target-folder proposal, drive-list
 * selection, the lock held during an action, edition name parsing, and the info window's global
 * image collection.
 */
#include "bilder/Bildersammlung.h"
#include "components/ComboBoxQV.h"
#include "installer/InfoForm.h"
#include "installer/WebInstallForm.h"
#include "support/Fensterumgebung.h"
#include "testsupport/HttpServer.h"
#include "testsupport/TempOrdner.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QChar>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QObjectList>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace kiro;
using kiro::test::Fensterumgebung;

namespace {

// ---------------------------------------------------------------------------------------------
// The refresh rules over every edition combination, install mode, drive, target and server.

struct Erwartung {
  // One flag per checked control group: whether Format, the stick controls, Install and the target
  // controls are shown or enabled, and whether modes 0 and 1 can be clicked.
  bool FormatSichtbar, FormatAktiv, StickteilSichtbar, Modus01Aktiv;
  bool InstallSichtbar, InstallAktiv, ZielSichtbar;
};

// The rules in the words a user would check them with.
Erwartung Erwarten(const TEdition& e, int modus, bool laufwerk, bool ziel, bool server) {
  // Value-initialised, so a flag the rules below do not set stays false.
  Erwartung x{};
  x.FormatSichtbar = e.LehrStick;
  x.FormatAktiv = laufwerk;
  x.StickteilSichtbar = e.LehrStick;
  x.Modus01Aktiv = laufwerk;
  // With no edition flag set (parameter 0), Install, its button and its progress bar are all
  // expected hidden.
  x.InstallSichtbar = e.Lehr || e.CBT || e.LehrStick || e.HeimStick;
  // Mode 0 needs both a drive and a target, mode 1 only a drive, and mode 2 only a target. For
  // example, modus 1 with laufwerk true and ziel false gives true.
  const bool stickBereit = modus == 0   ? laufwerk && ziel
                           : modus == 1 ? laufwerk
                                        : ziel;
  const bool computerEdition = e.Lehr || e.CBT || e.HeimStick;
  // The server gates Install for every edition, and only the stick edition also needs stickBereit.
  // For example, LehrStick alone in mode 0 with a drive but no target and the server up gives
  // false.
  x.InstallAktiv = server && (computerEdition || (e.LehrStick && stickBereit));
  // In mode 1 the stick edition works from the drive alone, so the target controls are hidden
  // there.
  x.ZielSichtbar = computerEdition || (e.LehrStick && modus != 1);
  return x;
}

// The parameter is a 4-bit mask over the edition flags.
class Aktualisieren : public Fensterumgebung, public ::testing::WithParamInterface<int> {};

TEST_P(Aktualisieren, RegelnUeberModusLaufwerkZielUndServer) {
  const int bits = GetParam();
  // Bits 1, 2, 4 and 8 fill the four TEdition flags in declaration order, which the trace below
  // prints as A, B, R and H.
  const TEdition e{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
  // A single drive, so that index 0 in DriveWaehlen exists.
  Laufwerke = {"/media/anna/KIRO3HEIM/"};
  // One window serves all 24 combinations of this edition, so each pass sets every input again
  // before it refreshes.
  auto f = Fenster(e);
  for (bool server : {true, false}) {
    // Whether the server answers the test path decides the server light and gates Install.
    if (server) Server.Setzen("/db/servertest.txt", "ok");
    else Server.Entfernen("/db/servertest.txt");
    // 3 modes × 2 drive states × 2 target states × 2 server states make 24 checks per edition, and
    // 384 over the whole suite.
    for (int modus = 0; modus < 3; ++modus)
      for (bool laufwerk : {true, false})
        for (bool ziel : {true, false}) {
          SCOPED_TRACE(testing::Message() << "A=" << e.Lehr << " B=" << e.CBT << " R=" << e.LehrStick
                                          << " H=" << e.HeimStick << " M=" << modus << " D=" << laufwerk
                                          << " T=" << ziel << " server=" << server);
          f->InstallationsmodusSetzen(modus);
          // Index -1 clears the selection, so the window has no drive.
          DriveWaehlen(*f, laufwerk ? 0 : -1);
          // An empty path means that no target folder is set.
          f->FVerzRechnerInst = ziel ? Heim / "Kiro3_0001/" : QString();
          // Every refresh asks the server again, so the server state set above is seen here.
          f->OberflaecheAktualisieren();
          const Erwartung x = Erwarten(e, modus, laufwerk, ziel, server);

          // Only the server light follows the server state.
          EXPECT_EQ(f->VirtualImageKiroErreichbar->ImageName(), server ? "icon_hakengruen1" : "icon_RotesKreuz");
          // The fixture's Internet state is left as it is, and the internet light is expected
          // green in every case.
          EXPECT_EQ(f->VirtualImagewwwVerbindung->ImageName(), "icon_hakengruen1");
          EXPECT_EQ(f->ActionFormatieren->isVisible(), x.FormatSichtbar);
          // A hidden action also reports itself disabled.
          EXPECT_EQ(f->ActionFormatieren->isEnabled(), x.FormatSichtbar && x.FormatAktiv);
          EXPECT_EQ(!f->LabelInfoStickLaufwerk->isHidden(), x.StickteilSichtbar);
          EXPECT_EQ(!f->ComboBoxQVUSBLaufwerk->isHidden(), x.StickteilSichtbar);
          EXPECT_EQ(!f->RadioGroupInstallationsmodus->isHidden(), x.StickteilSichtbar);
          // Modes 0 and 1 need a drive, while mode 2 stays clickable in every case.
          EXPECT_EQ(f->Installationsmodusknopf(0)->isEnabled(), x.Modus01Aktiv);
          EXPECT_EQ(f->Installationsmodusknopf(1)->isEnabled(), x.Modus01Aktiv);
          EXPECT_TRUE(f->Installationsmodusknopf(2)->isEnabled());
          EXPECT_EQ(f->ActionInstallieren->isVisible(), x.InstallSichtbar);
          EXPECT_EQ(f->ActionInstallieren->isEnabled(), x.InstallAktiv);
          // The progress bar is shown and hidden together with Install.
          EXPECT_EQ(!f->ProgressBarInstaller->isHidden(), x.InstallSichtbar);
          EXPECT_EQ(f->ActionZielVerzeichniswahl->isVisible(), x.ZielSichtbar);
          EXPECT_EQ(!f->LabelZielverzeichnis->isHidden(), x.ZielSichtbar);
          // Buttons follow their actions.
          EXPECT_EQ(!f->BitBtnInstallieren->isHidden(), x.InstallSichtbar);
          EXPECT_EQ(f->BitBtnInstallieren->isEnabled(), x.InstallAktiv);
          EXPECT_EQ(!f->BitBtnFormatieren->isHidden(), x.FormatSichtbar);
          EXPECT_EQ(!f->BitBtnZielVerzeichniswahl->isHidden(), x.ZielSichtbar);
          // Never touched by the refresh.
          EXPECT_FALSE(f->ActionAbbrechen->isVisible());
          EXPECT_TRUE(f->ActionSchliessen->isVisible() && f->ActionSchliessen->isEnabled());
          EXPECT_TRUE(f->ActionDeutsch->isEnabled() && f->ActionEnglish->isEnabled());
        }
  }
}

// Range(0, 16) yields every mask, and the lambda names each instance after its set bits.
INSTANTIATE_TEST_SUITE_P(Editionen, Aktualisieren, ::testing::Range(0, 16), [](const auto& info) {
  const int b = info.param;
  std::string n;
  if (b & 1) n += "A";
  if (b & 2) n += "B";
  if (b & 4) n += "R";
  if (b & 8) n += "H";
  // gtest rejects an empty instance name, so mask 0 is named "keine". For example, mask 5 gives
  // "AR".
  return n.empty() ? std::string("keine") : n;
});

class Hauptfenster : public Fensterumgebung {};

// With no edition, only the status lights, language buttons, Close and the log stay on screen.
TEST_F(Hauptfenster, OhneEditionBleibenNurLichterSpracheSchliessenUndLog) {
  auto f = Fenster();
  f->show();  // the first refresh runs when the window is shown
  // isVisible is only true for a shown window, which is why show() comes first.
  for (QWidget* w : std::initializer_list<QWidget*>{f->BitBtnInstallieren, f->ProgressBarInstaller,
                                                    f->BitBtnZielVerzeichniswahl, f->LabelZielverzeichnis,
                                                    f->ComboBoxQVUSBLaufwerk, f->RadioGroupInstallationsmodus,
                                                    f->BitBtnFormatieren, f->BitBtnAbbrechen, f->LabelInfoStickLaufwerk})
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  for (QWidget* w : std::initializer_list<QWidget*>{f->PanelInfo, f->VirtualImagewwwVerbindung, f->LabelwwwVerbindung,
                                                    f->VirtualImageKiroErreichbar, f->LabelKiroErreichbar,
                                                    f->SpeedButtonDeutsch, f->SpeedButtonEnglish, f->BitBtnSchliessen,
                                                    f->RichEditLog})
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
}

// Construction alone sets up the controls but contacts nobody, so both lights stay red until the
// first show.
TEST_F(Hauptfenster, ErstellungOhneAnzeigeHatDieEntwurfszustaende) {
  Internet = true;
  auto f = Fenster(TEdition{false, false, true, false});
  EXPECT_EQ(Server.Anfragen("/db/servertest.txt"), 0);
  EXPECT_EQ(f->VirtualImagewwwVerbindung->ImageName(), "icon_RotesKreuz");
  EXPECT_EQ(f->VirtualImageKiroErreichbar->ImageName(), "icon_RotesKreuz");
  EXPECT_FALSE(f->ActionFormatieren->isEnabled());
  EXPECT_FALSE(f->ActionAbbrechen->isVisible());
  EXPECT_EQ(f->Sprache, "Deutsch");
  EXPECT_EQ(f->Installationsmodus(), 0);
  EXPECT_EQ(f->windowTitle(), "Kiro WebInstall");
  EXPECT_EQ(f->PanelInfo->text(), "Kiro Web Installer");
  // The temp folder comes from the fixture's Temp.
  EXPECT_EQ(f->FTempSystemverzeichnis, Temp.Pfad());
  f->show();
  // Showing the window runs the first refresh, which makes exactly one server request.
  EXPECT_EQ(Server.Anfragen("/db/servertest.txt"), 1);
  EXPECT_EQ(f->VirtualImageKiroErreichbar->ImageName(), "icon_hakengruen1");
  // Mode 2 in the stick edition needs only a target, and the proposal made at construction has
  // filled it. Install therefore turns enabled even though the internet light is red.
  Internet = false;
  f->InstallationsmodusSetzen(2);
  f->OberflaecheAktualisieren();
  EXPECT_EQ(f->VirtualImagewwwVerbindung->ImageName(), "icon_RotesKreuz");
  EXPECT_TRUE(f->ActionInstallieren->isEnabled()) << "the internet light does not gate Install";
}

// Each listed name must be findable with findChild on the window.
TEST_F(Hauptfenster, KomponentenTragenIhreNamen) {
  auto f = Fenster();
  for (const char* name :
       {"PanelInfo", "VirtualImagewwwVerbindung", "LabelwwwVerbindung", "VirtualImageKiroErreichbar",
        "LabelKiroErreichbar", "LabelInfoStickLaufwerk", "ComboBoxQVUSBLaufwerk", "BitBtnFormatieren",
        "RadioGroupInstallationsmodus", "BitBtnZielVerzeichniswahl", "LabelZielverzeichnis", "BitBtnInstallieren",
        "BitBtnAbbrechen", "ProgressBarInstaller", "BitBtnSchliessen", "SpeedButtonDeutsch", "SpeedButtonEnglish",
        "RichEditLog", "FileOpenDialogCBTKopieren", "ActionManagerWebInstaller"})
    EXPECT_NE(f->findChild<QObject*>(name), nullptr) << name;
  QStringList aktionen;
  // children() returns the actions in creation order, which the exact list below fixes.
  for (QObject* o : f->ActionManagerWebInstaller->children()) aktionen << o->objectName();
  EXPECT_EQ(aktionen, (QStringList{"ActionFormatieren", "ActionSchliessen", "ActionZielVerzeichniswahl",
                                   "ActionInstallieren", "ActionAbbrechen", "ActionDeutsch", "ActionEnglish"}));
  // Twenty visible items is what the scrolling test further down relies on.
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->maxVisibleItems(), 20);
  EXPECT_TRUE(f->RichEditLog->isReadOnly());
}

TEST_F(Hauptfenster, FlaggenUndLichterKommenAusDerBildersammlung) {
  auto f = Fenster();
  f->show();
  EXPECT_FALSE(f->SpeedButtonDeutsch->icon().isNull());
  EXPECT_FALSE(f->SpeedButtonEnglish->icon().isNull());
  // Renders the light into an image and samples a pixel just off its centre; a white pixel there
  // would mean no picture was drawn.
  const QImage licht = f->VirtualImageKiroErreichbar->grab().toImage();
  const QRgb mitte = licht.pixel(licht.width() / 2 - 1, licht.height() / 2 + 1);
  EXPECT_NE(mitte, QColor(Qt::white).rgb()) << "the light draws its picture";
}

// The radio group is anchored to the right edge, Close keeps its place, and the log stretches in
// both directions.
TEST_F(Hauptfenster, GroesserGezogenFolgenRechtsVerankerteTeileUndDasLog) {
  auto f = Fenster(TEdition{false, false, true, false});
  f->show();
  const QRect radio = f->RadioGroupInstallationsmodus->geometry();
  const QRect log = f->RichEditLog->geometry();
  const QRect links = f->BitBtnSchliessen->geometry();
  f->resize(f->width() + 200, f->height() + 100);
  // Lets the resize and layout events run before the new geometries are read.
  QApplication::processEvents();
  EXPECT_EQ(f->RadioGroupInstallationsmodus->geometry().x(), radio.x() + 200);
  EXPECT_EQ(f->BitBtnSchliessen->geometry(), links);
  EXPECT_EQ(f->RichEditLog->geometry().width(), log.width() + 200);
  EXPECT_EQ(f->RichEditLog->geometry().height(), log.height() + 100);
}

// ---------------------------------------------------------------------------------------------
// Target-folder proposal

QStringList Inhalt(const QString& ordner) { return QDir(ordner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System); }

// A setup.exe inside Kiro3_0001 marks an existing installation, which is proposed as it is. The
// folder listing shows that nothing else was created.
TEST_F(Hauptfenster, VorhandeneInstallationWirdVorgeschlagenOhneOrdnerAnzulegen) {
  Heim.Schreiben("Kiro3_0001/setup.exe", "MZ");
  auto f = Fenster();
  EXPECT_EQ(f->FVerzRechnerInst, Heim / "Kiro3_0001/");
  EXPECT_EQ(f->LabelZielverzeichnis->text(), Heim / "Kiro3_0001/");
  EXPECT_EQ(Inhalt(Heim.Pfad()), QStringList{"Kiro3_0001"});
}

// Kiro3_0001 exists without setup.exe, so the next number is proposed. The folder created to try
// that number is removed again.
TEST_F(Hauptfenster, FreieNummerWirdNurErprobt) {
  QDir().mkpath(Heim / "Kiro3_0001");
  auto f = Fenster();
  EXPECT_EQ(f->FVerzRechnerInst, Heim / "Kiro3_0002/");
  EXPECT_FALSE(QFileInfo::exists(Heim / "Kiro3_0002")) << "the probe folder is not left behind";
  EXPECT_EQ(Inhalt(Heim.Pfad()), QStringList{"Kiro3_0001"});
}

// Only a file named setup.exe counts as an installation; a directory with that name does not, so
// 0002 is proposed.
TEST_F(Hauptfenster, SetupAlsOrdnerZaehltNichtAlsInstallation) {
  QDir().mkpath(Heim / "Kiro3_0001/setup.exe");
  auto f = Fenster();
  EXPECT_EQ(f->FVerzRechnerInst, Heim / "Kiro3_0002/");
}

// A missing base folder gives no proposal and is not created. With a drive but no target, only
// mode 1 enables Install, because modes 0 and 2 need a target.
TEST_F(Hauptfenster, OhneBasisordnerKeinVorschlagUndStickeditionNurMitLaufwerk) {
  Laufwerke = {"/media/anna/STICK/"};
  TWebInstallUmgebung u = Umgebung(TEdition{false, false, true, false});
  u.Basisverzeichnis = Heim / "gibtsnicht/";
  // Built directly from a changed environment instead of through Fenster().
  TFormWebInstall f(u);
  EXPECT_EQ(f.FVerzRechnerInst, "");
  EXPECT_EQ(f.LabelZielverzeichnis->text(), "");
  EXPECT_FALSE(QFileInfo::exists(Heim / "gibtsnicht"));
  DriveWaehlen(f, 0);
  for (int modus : {0, 1, 2}) {
    f.InstallationsmodusSetzen(modus);
    f.OberflaecheAktualisieren();
    EXPECT_EQ(f.ActionInstallieren->isEnabled(), modus == 1) << modus;
  }
}

// The hook returns an empty string, which counts as a cancelled choice.
TEST_F(Hauptfenster, OrdnerwahlAbgebrochenLaesstZielUndKeinenProbeordner) {
  QString gesehen;
  bool probeDa = false;
  OrdnerWaehlen = [&](const QString& v) {
    gesehen = v;
    // Records whether the suggested folder exists while the dialog is open.
    probeDa = QFileInfo(v).isDir();
    return QString();
  };
  auto f = Fenster(TEdition{true, false, false, false});
  const QString vorher = f->FVerzRechnerInst;
  const int anfragen = Server.Anfragen("/db/servertest.txt");
  f->ActionZielVerzeichniswahl->trigger();
  // The dialog is offered the proposed folder, which is created for the dialog and removed after
  // the cancel.
  EXPECT_EQ(gesehen, Heim / "Kiro3_0001/");
  EXPECT_TRUE(probeDa) << "the dialog opens on the probed folder";
  EXPECT_FALSE(QFileInfo::exists(Heim / "Kiro3_0001"));
  EXPECT_EQ(f->FVerzRechnerInst, vorher);
  // A cancelled choice does not refresh, so the server sees no new request.
  EXPECT_EQ(Server.Anfragen("/db/servertest.txt"), anfragen) << "no refresh after a cancelled choice";
}

// A confirmed folder gets a trailing separator and triggers one refresh; the probe folder is
// removed and leaves only Spiele.
TEST_F(Hauptfenster, OrdnerwahlBestaetigtSetztZielMitTrenner) {
  QDir().mkpath(Heim / "Spiele/Kiro");
  OrdnerWaehlen = [&](const QString&) { return Heim / "Spiele/Kiro"; };
  auto f = Fenster(TEdition{true, false, false, false});
  const int anfragen = Server.Anfragen("/db/servertest.txt");
  f->ActionZielVerzeichniswahl->trigger();
  EXPECT_EQ(f->FVerzRechnerInst, Heim / "Spiele/Kiro/");
  EXPECT_EQ(f->LabelZielverzeichnis->text(), Heim / "Spiele/Kiro/");
  EXPECT_EQ(Server.Anfragen("/db/servertest.txt"), anfragen + 1);
  EXPECT_EQ(Inhalt(Heim.Pfad()), QStringList{"Spiele"});
}

// The probe folder gets a file while the dialog is open; a folder with content is not removed, and
// choosing it keeps it as the target.
TEST_F(Hauptfenster, ProbeordnerMitInhaltBleibtStehen) {
  OrdnerWaehlen = [&](const QString& v) {
    Heim.Schreiben("Kiro3_0001/notiz.txt", "x");
    return v;
  };
  auto f = Fenster(TEdition{true, false, false, false});
  f->ActionZielVerzeichniswahl->trigger();
  EXPECT_TRUE(QFileInfo::exists(Heim / "Kiro3_0001/notiz.txt"));
  EXPECT_EQ(f->FVerzRechnerInst, Heim / "Kiro3_0001/");
}

// ---------------------------------------------------------------------------------------------
// Drive picker

TEST_F(Hauptfenster, LaufwerkslisteBehaeltAuswahlSolangeDasLaufwerkDaIst) {
  Laufwerke = {"/media/anna/A/", "/media/anna/B/"};
  auto f = Fenster(TEdition{false, false, true, false});
  // The drive list is kept exactly as the source reports it.
  EXPECT_EQ(f->FIndexedDriveList, Laufwerke);
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "") << "no drive is selected at start";
  int aenderungen = 0;
  // activated fires only on user choices, and selections made by code must not count.
  QObject::connect(f->ComboBoxQVUSBLaufwerk, &QComboBox::activated, [&] { ++aenderungen; });
  DriveWaehlen(*f, 1);
  // The selected drive moves from index 1 to index 1 of a list with other neighbours, and the
  // selection is kept by its text.
  Laufwerke = {"/dev/sdc1", "/media/anna/B/", "/media/anna/C/"};
  EXPECT_EQ(f->LaufwerkslisteFuellen(), Laufwerke);
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "/media/anna/B/");
  // The selected drive is gone, so the selection is cleared rather than moved to another drive.
  Laufwerke = {"/media/anna/C/"};
  f->LaufwerkslisteFuellen();
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentIndex(), -1);
  EXPECT_EQ(f->ComboBoxQVUSBLaufwerk->currentText(), "");
  EXPECT_EQ(aenderungen, 0) << "selecting from code is no user change";
}

TEST_F(Hauptfenster, LaufwerkslisteZeigtZwanzigZeilenBevorSieRollt) {
  Laufwerke.clear();
  // Zero-padded names S00 to S39 keep the order and the text widths the same.
  for (int i = 0; i < 40; ++i) Laufwerke.append(QStringLiteral("/media/anna/S%1/").arg(i, 2, 10, QChar(u'0')));
  auto f = Fenster(TEdition{false, false, true, false});
  f->show();
  TComboBoxQV* c = f->ComboBoxQVUSBLaufwerk;
  ASSERT_EQ(c->count(), 40);
  c->showPopup();
  QAbstractItemView* v = c->view();
  // The first visible row is 0 and the last is 19, so twenty rows show before the list scrolls.
  EXPECT_EQ(v->indexAt(QPoint(2, 0)).row(), 0);
  EXPECT_EQ(v->indexAt(QPoint(2, v->viewport()->height() - 1)).row(), 19);
  c->hidePopup();
}

// A mode click and a drive choice each run one refresh, which is counted by its server request.
TEST_F(Hauptfenster, ModusklickUndLaufwerkswahlAktualisieren) {
  Laufwerke = {"/media/anna/A/"};
  auto f = Fenster(TEdition{false, false, true, false});
  f->show();
  const int anfragen = Server.Anfragen("/db/servertest.txt");
  f->Installationsmodusknopf(2)->click();
  EXPECT_EQ(Server.Anfragen("/db/servertest.txt"), anfragen + 1);
  EXPECT_TRUE(f->ActionInstallieren->isEnabled());
  // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's choice
  // would.
  f->ComboBoxQVUSBLaufwerk->setCurrentIndex(0);
  emit f->ComboBoxQVUSBLaufwerk->activated(0);
  EXPECT_EQ(Server.Anfragen("/db/servertest.txt"), anfragen + 2);
  EXPECT_TRUE(f->ActionFormatieren->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Close, Cancel, and the controls during an action

TEST_F(Hauptfenster, AbbrechenSetztNurDieMarke) {
  // HeimStick edition.
  auto f = Fenster(TEdition{false, false, false, true});
  f->show();
  // Cancel is hidden outside a running action, so it is shown here to make its button usable for
  // the click.
  f->ActionAbbrechen->setVisible(true);
  f->BitBtnAbbrechen->click();
  // Cancel only sets the flag: the window stays open and nothing else is reset.
  EXPECT_TRUE(f->Abbrechen);
  EXPECT_TRUE(f->isVisible());
}

TEST_F(Hauptfenster, SchliessenSchliesstDasFenster) {
  auto f = Fenster();
  f->show();
  f->BitBtnSchliessen->click();
  EXPECT_FALSE(f->isVisible());
}

// TLaufSperre disables the controls for as long as it lives and restores them when it goes out of
// scope.
TEST_F(Hauptfenster, WaehrendEinerAktionGesperrtUndDanachWiederhergestellt) {
  Laufwerke = {"/media/anna/A/"};
  auto f = Fenster(TEdition{false, false, true, false});
  f->show();
  DriveWaehlen(*f, 0);
  f->OberflaecheAktualisieren();
  ASSERT_TRUE(f->ActionInstallieren->isEnabled());
  {
    // Taking the lock requires the window with its controls already set, so the state it restores
    // is the enabled one checked above.
    TFormWebInstall::TLaufSperre sperre(*f);
    // A refresh meanwhile (after a device change) keeps them disabled.
    f->OberflaecheAktualisieren();
    EXPECT_FALSE(f->ActionInstallieren->isEnabled());
    EXPECT_FALSE(f->ActionFormatieren->isEnabled());
    EXPECT_FALSE(f->ActionZielVerzeichniswahl->isEnabled());
    EXPECT_FALSE(f->ComboBoxQVUSBLaufwerk->isEnabled());
    EXPECT_FALSE(f->RadioGroupInstallationsmodus->isEnabled());
    f->ActionAbbrechen->setVisible(true);  // as the stick build shows it
    // Cancel and the language actions stay usable under the lock.
    EXPECT_TRUE(f->ActionAbbrechen->isEnabled());
    EXPECT_TRUE(f->ActionDeutsch->isEnabled() && f->ActionEnglish->isEnabled());
    // Closing waits for the action.
    f->close();
    EXPECT_TRUE(f->isVisible());
  }
  EXPECT_TRUE(f->ActionInstallieren->isEnabled());
  EXPECT_TRUE(f->ActionFormatieren->isEnabled());
  EXPECT_TRUE(f->ActionZielVerzeichniswahl->isEnabled());
  EXPECT_TRUE(f->ComboBoxQVUSBLaufwerk->isEnabled());
  EXPECT_TRUE(f->RadioGroupInstallationsmodus->isEnabled());
  // The deferred close is carried out from the event loop once the lock is released.
  QApplication::processEvents();
  EXPECT_FALSE(f->isVisible()) << "the close asked for meanwhile follows the action";
}

// Edition names are matched exactly: the lower-case spelling and the empty string both give no
// edition.
TEST(Edition, NamenDerBauoption) {
  struct Fall {
    const char* Name;
    bool Gueltig = false, A = false, B = false, R = false, H = false;
  };
  for (const Fall& c : {Fall{"Lehr", true, true, false, false, false}, Fall{"CBT", true, false, true, false, false},
                        Fall{"LehrStick", true, false, false, true, false},
                        Fall{"HeimStick", true, false, false, false, true}, Fall{"heimstick", false},
                        Fall{"", false}}) {
    const auto e = EditionAusName(c.Name);
    ASSERT_EQ(e.has_value(), c.Gueltig) << c.Name;
    if (!e) continue;
    EXPECT_EQ(e->Lehr, c.A);
    EXPECT_EQ(e->CBT, c.B);
    EXPECT_EQ(e->LehrStick, c.R);
    EXPECT_EQ(e->HeimStick, c.H);
  }
}

}  // namespace

namespace {

// The global collection pointer is set only while a TFormInfo exists, and it is null before and
// after.
TEST(Infofenster, VersteckteSammlungMitDenBildernDesHauptfensters) {
  ASSERT_EQ(kiro::ImageCollectionKiroGesamt(), nullptr);
  {
    kiro::TFormInfo info;
    EXPECT_FALSE(info.isVisible());
    EXPECT_EQ(info.objectName(), "FormInfo");
    // The info window has no frame and stays above other windows.
    EXPECT_TRUE(info.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(info.windowFlags() & Qt::WindowStaysOnTopHint);
    // The global accessor points into this window's own collection, which holds the main window's
    // light and flag pictures.
    ASSERT_EQ(kiro::ImageCollectionKiroGesamt(), &info.ImageCollectionKiroGesamt);
    for (const char* name : {"icon_RotesKreuz", "icon_hakengruen1", "icon_flaggeDE", "icon_flaggeUK"})
      EXPECT_TRUE(info.ImageCollectionKiroGesamt.Enthaelt(name)) << name;
  }
  EXPECT_EQ(kiro::ImageCollectionKiroGesamt(), nullptr) << "no dangling collection after the window";
}

}  // namespace
