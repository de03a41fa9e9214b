// The dialogs as a screen reader hears them: read over the accessibility bus, not through Qt's
// interfaces inside the process.
#include "components/AutorabfrageForm.h"
#include "components/ComboBoxQV.h"
#include "components/DateiInfoForm.h"
#include "components/LabeledEditQV.h"
#include "foundation/KiroTypen.h"
#include "foundation/Ordner.h"
#include "foundation/Sprachtabelle.h"
#include "testsupport/Bildschirmleser.h"
#include "testsupport/TempOrdner.h"
#include "support/Tastenfolge.h"

#include <QApplication>
#include <QDialog>
#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kiro;
using kiro::test::TBildschirmleser;

namespace {

constexpr unsigned kRolleComboBox = 11;  // ATSPI_ROLE_COMBO_BOX

// What a reader learns of the combo in one state: its name and the chosen item it can reach.
struct TGehoert {
  QString Name;
  QString Text;
};

TGehoert Hoeren(const TBildschirmleser& Leser, const TBildschirmleser::TKnoten& Combo) {
  return {Leser.Name(Combo), Leser.Text(Combo).value_or(QStringLiteral("<no text>"))};
}

}  // namespace

// The licence combo keeps its caption as its name; the chosen item is its text, and Down is
// heard as the new item, in German and in English.
TEST(Bildschirmleser, TheLicenceComboSaysItsChosenItem) {
  TBildschirmleser leser;
  if (!leser.Hindernis().isEmpty()) GTEST_SKIP() << leser.Hindernis().toStdString();
  leser.Zuhoeren();
  test::TempOrdner temp;
  temp.Schreiben("programm/_InstSetup/language/English/text.txt", "FormAutorabfrage.LabelLizenz.Caption = Licence\n");
  const QString altProgramm = Programmverzeichnis;
  TSprachtabelle* const altTabelle = Sprachtabelle;
  Programmverzeichnis = temp / "programm/";
  TSprachtabelle englisch;
  englisch.Sprachordner = "English";
  const QStringList lizenzen = TFormAutorabfrage::Lizenztexte();

  for (TSprachtabelle* tabelle : {static_cast<TSprachtabelle*>(nullptr), &englisch}) {
    Sprachtabelle = tabelle;
    const QString name = tabelle ? "Licence" : "Lizenz";
    SCOPED_TRACE(name.toStdString());
    TFormAutorabfrage a;
    TAutor autor;
    autor.Lizenz = Liz_StandardGeldinPool;
    a.SetAutor(autor);
    TGehoert vorher, nachher;
    QList<TBildschirmleser::TEreignis> gesagt;
    test::TTastenfolge benutzer;
    benutzer
        .Dann("FormAutorabfrage",
              [&](QDialog&) {
                a.ComboBoxQVLizenz->setFocus(Qt::TabFocusReason);
                const auto combo = leser.Suchen(name, kRolleComboBox);
                if (!combo) return;
                vorher = Hoeren(leser, *combo);
                leser.EreignisseLeeren();
                QTest::keyClick(a.ComboBoxQVLizenz, Qt::Key_Down);
                TBildschirmleser::Warten([&] {
                  for (const auto& e : leser.Ereignisse())
                    if (e.Pfad == combo->Pfad && e.Wert == lizenzen[2]) return true;
                  return false;
                });
                gesagt = leser.Ereignisse();
                nachher = Hoeren(leser, *combo);
              })
        .Tasten("FormAutorabfrage", {Qt::Key_Escape});
    benutzer.Starten();
    a.exec();
    TBildschirmleser::TastenAbwarten();
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    EXPECT_EQ(vorher.Name.toStdString(), name.toStdString());
    EXPECT_EQ(vorher.Text.toStdString(), lizenzen[1].toStdString());
    EXPECT_EQ(nachher.Name.toStdString(), name.toStdString());
    EXPECT_EQ(nachher.Text.toStdString(), lizenzen[2].toStdString());
    QStringList gehoert;
    for (const auto& e : gesagt) gehoert << e.Art + u' ' + e.Detail + QStringLiteral(": ") + e.Wert;
    EXPECT_TRUE(gehoert.contains(QStringLiteral("TextChanged insert: ") + lizenzen[2])) << gehoert.join("\n").toStdString();
  }
  Sprachtabelle = altTabelle;
  Programmverzeichnis = altProgramm;
}

namespace {

constexpr unsigned kRolleKontrollkaestchen = 7;  // ATSPI_ROLE_CHECK_BOX
constexpr unsigned kRolleKnopf = 43;             // ATSPI_ROLE_PUSH_BUTTON

// The English texts of the dialogs' controls and reasons, as a language file gives them.
const char kEnglisch[] =
    "FormDateiInfo.LabelEinsatzAb.Caption = Usable from\n"
    "FormDateiInfo.LabelEinsatzBis.Caption = Usable until\n"
    "FormDateiInfo.CheckBoxEinsatzAbKeineAngabe.Caption = Not specified\n"
    "FormDateiInfo.CheckBoxEinsatzbisKeineAngabe.Caption = Not specified\n"
    "FormAutorabfrage.LabeledEditQVAutorID.EditLabel.Caption = Author ID\n"
    "FormAutorabfrage.LabelLizenz.Caption = Licence\n"
    "FormAutorabfrage.KeineGanzzahl = No whole number from -2147483648 to 2147483647\n"
    "FormAutorabfrage.KeineLizenz = No licence chosen\n";

// The designed texts (no catalogue), then the English language file; the globals come back after.
class Sprachen : public ::testing::Test {
 protected:
  void SetUp() override {
    Temp.Schreiben("programm/_InstSetup/language/English/text.txt", kEnglisch);
    Programmverzeichnis = Temp / "programm/";
    Englisch.Sprachordner = "English";
  }
  void TearDown() override {
    Sprachtabelle = FAltTabelle;
    Programmverzeichnis = FAltProgramm;
  }
  test::TempOrdner Temp;
  TSprachtabelle Englisch;

 private:
  const QString FAltProgramm = Programmverzeichnis;
  TSprachtabelle* const FAltTabelle = Sprachtabelle;
};

}  // namespace

// The author dialog's greyed OK is described by its reasons on the bus; a reason that goes away
// is announced as a new description, and OK without reasons has none.
TEST_F(Sprachen, TheGreyedOKSaysWhyOverTheBus) {
  TBildschirmleser leser;
  if (!leser.Hindernis().isEmpty()) GTEST_SKIP() << leser.Hindernis().toStdString();
  leser.Zuhoeren();
  for (TSprachtabelle* tabelle : {static_cast<TSprachtabelle*>(nullptr), &Englisch}) {
    Sprachtabelle = tabelle;
    const QString id = tabelle ? "Author ID: No whole number from -2147483648 to 2147483647"
                               : "Autor-ID: Keine ganze Zahl von -2147483648 bis 2147483647";
    const QString lizenz = tabelle ? "Licence: No licence chosen" : QString::fromUtf8("Lizenz: Keine Lizenz gewählt");
    SCOPED_TRACE(lizenz.toStdString());
    TFormAutorabfrage a;
    QString beideGruende, einGrund, keinGrund;
    bool angesagt = false;
    // One step that ends the dialog itself: a later step for the same dialog would start while
    // this one waits for the bus.
    test::TTastenfolge benutzer;
    benutzer.Dann("FormAutorabfrage", [&](QDialog&) {
      a.LabeledEditQVAutorID->setFocus(Qt::TabFocusReason);
      QTest::keyClicks(a.LabeledEditQVAutorID, "1.000");
      const auto ok = leser.Suchen("OK", kRolleKnopf);
      if (!ok) return QTest::keyClick(a.LabeledEditQVAutorID, Qt::Key_Escape);
      beideGruende = leser.Beschreibung(*ok);
      leser.EreignisseLeeren();
      a.ComboBoxQVLizenz->setFocus(Qt::TabFocusReason);
      QTest::keyClick(a.ComboBoxQVLizenz, Qt::Key_Down);
      angesagt = TBildschirmleser::Warten([&] {
        for (const auto& e : leser.Ereignisse())
          if (e.Pfad == ok->Pfad && e.Art == "PropertyChange" && e.Detail == "accessible-description") return true;
        return false;
      });
      einGrund = leser.Beschreibung(*ok);
      a.LabeledEditQVAutorID->setFocus(Qt::TabFocusReason);
      a.LabeledEditQVAutorID->selectAll();
      QTest::keyClicks(a.LabeledEditQVAutorID, "1000");
      TBildschirmleser::Warten([&] { return leser.Beschreibung(*ok).isEmpty(); });
      keinGrund = leser.Beschreibung(*ok);
      QTest::keyClick(a.LabeledEditQVAutorID, Qt::Key_Escape);
    });
    benutzer.Starten();
    a.exec();
    TBildschirmleser::TastenAbwarten();
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    EXPECT_EQ(beideGruende.toStdString(), (id + u'\n' + lizenz).toStdString());
    EXPECT_TRUE(angesagt);
    EXPECT_EQ(einGrund.toStdString(), id.toStdString());
    EXPECT_EQ(keinGrund.toStdString(), "");
  }
}

// A reader finds each "Keine Angabe" box under the name of its date, in the window's language.
TEST_F(Sprachen, EachKeineAngabeBoxIsHeardByItsDate) {
  TBildschirmleser leser;
  if (!leser.Hindernis().isEmpty()) GTEST_SKIP() << leser.Hindernis().toStdString();
  for (TSprachtabelle* tabelle : {static_cast<TSprachtabelle*>(nullptr), &Englisch}) {
    Sprachtabelle = tabelle;
    const QStringList namen = tabelle ? QStringList{"Usable from: Not specified", "Usable until: Not specified"}
                                      : QStringList{"Einsetzbar ab: Keine Angabe", "Einsetzbar bis: Keine Angabe"};
    SCOPED_TRACE(namen[0].toStdString());
    TFormDateiInfo d;
    QList<std::optional<TBildschirmleser::TKnoten>> gefunden;
    test::TTastenfolge benutzer;
    benutzer.Dann("FormDateiInfo", [&](QDialog&) {
      for (const QString& n : namen) gefunden << leser.Suchen(n, kRolleKontrollkaestchen);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    benutzer.Starten();
    d.exec();
    TBildschirmleser::TastenAbwarten();
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    ASSERT_EQ(gefunden.size(), 2);
    ASSERT_TRUE(gefunden[0]) << namen[0].toStdString();
    ASSERT_TRUE(gefunden[1]) << namen[1].toStdString();
    EXPECT_NE(gefunden[0]->Pfad, gefunden[1]->Pfad);
  }
}
