/*
 * Checks the file-information dialog and the author and category dialogs it opens. It covers
 * filling and reading back fields, editing authors, categories and needed files, translation,
 * icons, accessible names, and the tab order. Typed dates and numbers are refused with a reason on
 * a greyed OK, and every text must fit at 16 pt. The DateiInfo fixture redirects folders,
 * settings, message boxes and dialog showing, and Antwort answers each dialog. DateiInfoGezeigt
 * instead runs dialogs through exec and drives them by TTastenfolge steps. Generated inputs carry
 * the value they mean, so fields are judged by the generator, not their reader.
 */
#include "bilder/Bildersammlung.h"
#include "components/AutorabfrageForm.h"
#include "components/ComboBoxQV.h"
#include "components/DateiDialogQV.h"
#include "components/DateiInfoBearbeitung.h"
#include "components/DateiInfoForm.h"
#include "components/DatumswahlQV.h"
#include "components/DialogAnzeigen.h"
#include "components/KategoriewahlForm.h"
#include "components/LabeledEditQV.h"
#include "components/StringGridQV.h"
#include "foundation/Einstellungen.h"
#include "foundation/KiroTypen.h"
#include "foundation/Meldung.h"
#include "foundation/Ordner.h"
#include "foundation/Sprachtabelle.h"
#include "foundation/Uebersetzen.h"
#include "testsupport/Gebietsschema.h"
#include "testsupport/Protokollfaenger.h"
#include "testsupport/TempOrdner.h"
#include "support/Tastenfolge.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCalendarWidget>
#include <QChar>
#include <QClipboard>
#include <QComboBox>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QKeySequence>
#include <QKeyCombination>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPoint>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

using namespace kiro;
using kiro::test::TGebietsschema;

namespace {

// As in the file-dialog checks, Qt's file dialog history goes to a temporary configuration folder,
// set during static initialisation before any settings access.
const QTemporaryDir Konfiguration;
const bool KonfigurationUmgeleitet = qputenv("XDG_CONFIG_HOME", QFile::encodeName(Konfiguration.path()));

// The rated values 40 and 7 are fixed so a check can see that editing an author through the form
// keeps them.
TAutor Autor(std::int32_t id, float stunden, TLizenz lizenz, const char* name, const char* mail, const char* bem) {
  TAutor a;
  a.AutorID = id;
  a.AufwandStunden = stunden;
  a.Lizenz = lizenz;
  a.Name = QString::fromUtf8(name);
  a.eMail = QString::fromUtf8(mail);
  a.Bemerkung = QString::fromUtf8(bem);
  a.AufwandAlt = 40;
  a.AufwandPunkte = 7;
  return a;
}

// The author list's texts from top to bottom, as the dialog formatted them.
QStringList Listenzeilen(const TFormDateiInfo& d) {
  QStringList z;
  for (int i = 0; i < d.ListBoxAutoren->count(); ++i) z << d.ListBoxAutoren->item(i)->text();
  return z;
}

// Global folders, settings and the message box of one test, restored afterwards; the dialogs
// that the handlers open are answered by Antwort.
class DateiInfo : public ::testing::Test {
 protected:
  // Einstellungen is cleared so the author form opens without presets. Message boxes are recorded
  // and answered OK. Every dialog shown is recorded by object name and answered by Antwort, or
  // with mrCancel while Antwort is empty.
  void SetUp() override {
    FVorher = {Datenverzeichnis, DatenverzeichnisOffiziell};
    FVorherEinstellungen = Einstellungen;
    Einstellungen = nullptr;
    Datenverzeichnis = Temp / "daten/";
    DatenverzeichnisOffiziell = Temp / "offiziell/";
    QDir().mkpath(Datenverzeichnis);
    QDir().mkpath(DatenverzeichnisOffiziell);
    FAlteBox = MeldungZeigenHookSetzen([this](const TMeldungsBox& b) {
      Meldungen << b.Text;
      return int(mrOk);
    });
    FAltesAnzeigen = DialogAnzeigenSetzen([this](QDialog& d) {
      Gezeigt << d.objectName();
      return Antwort ? Antwort(d) : int(mrCancel);
    });
  }
  // Each hook is put back to what it was before SetUp, not to empty, so a test never leaves its
  // hooks behind.
  void TearDown() override {
    Datenverzeichnis = FVorher[0];
    DatenverzeichnisOffiziell = FVorher[1];
    Einstellungen = FVorherEinstellungen;
    MeldungZeigenHookSetzen(FAlteBox);
    DialogAnzeigenSetzen(FAltesAnzeigen);
  }

  test::TempOrdner Temp;
  test::TProtokollFaenger Protokoll;
  QStringList Meldungen;
  QStringList Gezeigt;
  // Set by a test before it triggers an action; it may change the dialog's fields before returning
  // the result code.
  std::function<int(QDialog&)> Antwort;

 private:
  QStringList FVorher;
  TEinstellungen* FVorherEinstellungen = nullptr;
  TMeldungZeigenHook FAlteBox;
  TDialogAnzeigen FAltesAnzeigen;
};

// An English language file below a program folder of the test's own, read by a catalogue that
// is the global one while this lives.
class TEnglisch {
 public:
  // Points the program folder at the test's own, writes the texts as the English language file
  // below it, and installs the table as the global Sprachtabelle. Each text line has the form
  // "Form.Component.Property = text". The destructor restores the table and the folder.
  TEnglisch(const test::TempOrdner& Temp, const char* Texte)
      : FAltProgramm(Programmverzeichnis), FAlteTabelle(Sprachtabelle) {
    Programmverzeichnis = Temp / "programm/";
    Temp.Schreiben("programm/_InstSetup/language/English/text.txt", Texte);
    Tabelle.Sprachordner = "English";
    Sprachtabelle = &Tabelle;
  }
  ~TEnglisch() {
    Sprachtabelle = FAlteTabelle;
    Programmverzeichnis = FAltProgramm;
  }
  TSprachtabelle Tabelle;

 private:
  QString FAltProgramm;
  TSprachtabelle* FAlteTabelle;
};

// The same, but every dialog is really shown through exec() and answered by keys.
class DateiInfoGezeigt : public DateiInfo {
 protected:
  void SetUp() override {
    DateiInfo::SetUp();
    // An empty hook lets dialogs run through their real exec, so the key steps of TTastenfolge
    // answer them.
    DialogAnzeigenSetzen({});
  }
};

}  // namespace

TEST_F(DateiInfo, AuthorLinesInTheLocalesDecimalForm) {
  TFormDateiInfo d;
  d.Autoren = {Autor(7, 2.5f, Liz_Standard, "Anna Weber", "anna@example.org", "Gleisplan"),
               Autor(12, 1234.567f, Liz_Privat, "Ömer", "", "")};
  {
    TGebietsschema c(QLocale::c());
    d.AutorenAnzeigen();
    // Hours show with two decimals in the locale's form, with 1234.567 rounding to 1234.57. The
    // licence is its enum number. An empty mail still gives "()", and an empty remark leaves a
    // trailing space.
    EXPECT_EQ(Listenzeilen(d), (QStringList{"ID: 7; Stunden: 2.50; Lizenz:0; Anna Weber (anna@example.org) Gleisplan",
                                            QString::fromUtf8("ID: 12; Stunden: 1234.57; Lizenz:5; Ömer () ")}));
  }
  TGebietsschema de(QLocale(QLocale::German, QLocale::Germany));
  d.AutorenAnzeigen();
  EXPECT_EQ(Listenzeilen(d), (QStringList{"ID: 7; Stunden: 2,50; Lizenz:0; Anna Weber (anna@example.org) Gleisplan",
                                          QString::fromUtf8("ID: 12; Stunden: 1234,57; Lizenz:5; Ömer () ")}));
}

TEST_F(DateiInfo, ComponentsActionsAndMenus) {
  TFormDateiInfo d;
  EXPECT_EQ(d.windowTitle(), "Datei-Information");
  EXPECT_TRUE(d.LabeledEditQVDateiname->isReadOnly());
  EXPECT_TRUE(d.LabeledEditQVVersion->isReadOnly());
  EXPECT_EQ(d.LabeledEditQVVersion->EditLabel()->text(), "Dateiformat-Version");
  EXPECT_EQ(d.LabelDateien->text(), QString::fromUtf8("Dateien, die von dieser Datei benötigt werden"));
  // The needed-files grid has one column and no fixed column, and it cannot be edited in place;
  // rows change only through the menu actions.
  EXPECT_EQ(d.StringGridQVDateien->ColCount(), 1);
  EXPECT_EQ(d.StringGridQVDateien->FixedCols(), 0);
  EXPECT_EQ(d.StringGridQVDateien->editTriggers(), QAbstractItemView::NoEditTriggers);
  // The file choice offers table rows 0 to 59, and start 43 is the all-files row.
  EXPECT_EQ(d.OpenDialogQVDatei->KiroFilter, 0x0FFFFFFFFFFFFFFF);
  EXPECT_EQ(d.OpenDialogQVDatei->KiroFilterStart, 43);
  // The author menu holds adding an author and e-mailing the authors; e-mailing is disabled.
  EXPECT_EQ(d.SpTBXPopupMenuAutor->actions(), (QList<QAction*>{d.ActionAutorAnfuegen, d.ActionEmailAutoren}));
  EXPECT_FALSE(d.ActionEmailAutoren->isEnabled());
  const QList<QAction*> dateien = d.SpTBXPopupMenuDateien->actions();
  ASSERT_EQ(dateien.size(), 4);
  EXPECT_EQ(dateien[0], d.ActionDateiWahl);
  EXPECT_EQ(dateien[1], d.ActionZeileNeu);
  EXPECT_TRUE(dateien[2]->isSeparator());
  EXPECT_EQ(dateien[3], d.ActionZeileLoeschen);
  EXPECT_EQ(d.ActionZeileLoeschen->text(), QString::fromUtf8("Zeile löschen"));
  // Tag 1 marks the dots button action, whose caption stays "..." in every language, as the
  // translation and accessibility checks below require.
  EXPECT_EQ(d.ActionFarbe->property("Tag").toInt(), 1);
}

TEST_F(DateiInfo, KeineAngabeSwitchesThePeriodOff) {
  TFormDateiInfo d;
  TDateiInfoFelder f;
  f.EinsatzAb = TDateTime::AusDatum(QDate(2024, 5, 1));
  // An empty TDateTime for EinsatzBis shows as "Keine Angabe" checked, with the picker and its
  // label disabled.
  f.EinsatzBis = TDateTime();
  d.Fuellen(f);
  d.show();
  EXPECT_FALSE(d.CheckBoxEinsatzAbKeineAngabe->isChecked());
  EXPECT_TRUE(d.CheckBoxEinsatzbisKeineAngabe->isChecked());
  EXPECT_TRUE(d.DateTimePickerEinsatzAb->isEnabled());
  EXPECT_FALSE(d.DateTimePickerEinsatzBis->isEnabled());
  EXPECT_FALSE(d.LabelEinsatzBis->isEnabled());

  d.CheckBoxEinsatzAbKeineAngabe->click();
  EXPECT_FALSE(d.DateTimePickerEinsatzAb->isEnabled());
  EXPECT_FALSE(d.LabelEinsatzAb->isEnabled());
  TDateiInfoFelder raus;
  d.Auslesen(raus);
  // While "Keine Angabe" is checked, the start reads back as an empty TDateTime, whatever the
  // picker still shows.
  EXPECT_EQ(raus.EinsatzAb, TDateTime());
  d.CheckBoxEinsatzAbKeineAngabe->click();
  EXPECT_TRUE(d.DateTimePickerEinsatzAb->isEnabled());
  EXPECT_TRUE(d.LabelEinsatzAb->isEnabled());
  d.Auslesen(raus);
  EXPECT_EQ(raus.EinsatzAb, TDateTime());  // until the user picks a date
  EXPECT_EQ(raus.EinsatzBis, TDateTime());
}

TEST_F(DateiInfo, HeaderValuesGoInAndComeBack) {
  TFormDateiInfo d;
  TDateiInfoFelder f;
  f.Dateiname = "Strecke.st3";
  f.Version = "A.3";
  f.ObjektID = 815;
  // The description's list becomes the memo's lines joined by newlines, and it comes back as the
  // same list.
  f.Beschreibung = QStringList{"Erster Teil", "Zweiter Teil"};
  f.Autoren = {Autor(7, 2.5f, Liz_Standard, "A", "", "")};
  // 45000.5 carries half a day. The picker shows only the date, yet the time must come back
  // unchanged when the field is left alone.
  f.EinsatzAb = TDateTime(45000.5);  // a time of day survives the date-only picker
  f.EinsatzBis = TDateTime::AusDatum(QDate(2030, 12, 31));
  f.Kategorie = "\\Strecken\\Nord";
  f.Dateien = QStringList{"a\\b.ls3", "c.bmp"};
  d.Fuellen(f);
  d.show();
  EXPECT_EQ(d.LabeledEditQVDateiname->text(), "Strecke.st3");
  EXPECT_EQ(d.MemoBeschreibung->toPlainText(), "Erster Teil\nZweiter Teil");
  // Three rows: a header row and the two files. The files' backslash paths come back as given.
  EXPECT_EQ(d.StringGridQVDateien->RowCount(), 3);
  EXPECT_EQ(Listenzeilen(d).size(), 1);
  TDateiInfoFelder raus;
  d.Auslesen(raus);
  EXPECT_EQ(raus.ObjektID, 815);
  EXPECT_EQ(raus.Beschreibung, f.Beschreibung);
  EXPECT_EQ(raus.EinsatzAb, f.EinsatzAb);
  EXPECT_EQ(raus.EinsatzBis, f.EinsatzBis);
  EXPECT_EQ(raus.Kategorie, f.Kategorie);
  EXPECT_EQ(raus.Dateien, f.Dateien);
  EXPECT_EQ(raus.Autoren.size(), 1);

  // No needed files still gives one empty data row.
  TFormDateiInfo leer;
  leer.Fuellen(TDateiInfoFelder{});
  // A header row plus one empty data row.
  EXPECT_EQ(leer.StringGridQVDateien->RowCount(), 2);
}

TEST_F(DateiInfo, AuthorsAreAddedAndEditedThroughTheAuthorDialog) {
  TGebietsschema de(QLocale(QLocale::German, QLocale::Germany));
  TFormDateiInfo d;
  d.Autoren = {Autor(7, 2.5f, Liz_Standard, "Anna", "a@x", "")};
  d.show();

  // Cancel changes nothing.
  d.ActionAutorAnfuegen->trigger();
  // With Antwort still empty the fixture answers mrCancel, so the dialog is recorded but no author
  // is added.
  EXPECT_EQ(Gezeigt, QStringList{"FormAutorabfrage"});
  EXPECT_EQ(d.Autoren.size(), 1);

  // The answer fills the author form as a user would, with a German decimal comma, and confirms.
  // The new author is appended as the second line.
  Antwort = [](QDialog& dialog) {
    auto& a = dynamic_cast<TFormAutorabfrage&>(dialog);
    a.LabeledEditQVAutorID->setText("9");
    a.LabeledEditQVAutor->setText("Bernd");
    a.LabeledEditQVAufwandspunkteStunden->setText("1,5");
    a.ComboBoxQVLizenz->setCurrentIndex(3);
    return int(mrOk);
  };
  d.ActionAutorAnfuegen->trigger();
  ASSERT_EQ(d.Autoren.size(), 2);
  EXPECT_EQ(d.Autoren[1].AutorID, 9);
  // The line shows licence 3 and the typed "1,5" as "1,50". The empty mail gives "()", and the
  // missing remark a trailing space.
  EXPECT_EQ(Listenzeilen(d).value(1), "ID: 9; Stunden: 1,50; Lizenz:3; Bernd () ");

  // A double click without a selected line only beeps.
  Gezeigt.clear();
  d.ListBoxAutoren->clearSelection();
  // Called directly rather than through a click, to reach the handler's case with no selected
  // line.
  d.ListBoxAutorenDblClick();
  EXPECT_TRUE(Gezeigt.isEmpty());

  // Editing shows the entry and replaces it; the rated values stay.
  QString gezeigterName;
  Antwort = [&](QDialog& dialog) {
    auto& a = dynamic_cast<TFormAutorabfrage&>(dialog);
    gezeigterName = a.LabeledEditQVAutor->text();
    a.LabeledEditQVemail->setText("anna@example.org");
    return int(mrOk);
  };
  // The current row decides which author the dialog shows and which entry it replaces.
  d.ListBoxAutoren->setCurrentRow(0);
  d.ListBoxAutorenDblClick();
  // When the answer runs, the form already holds the entry's current name.
  EXPECT_EQ(gezeigterName, "Anna");
  EXPECT_EQ(d.Autoren[0].eMail, "anna@example.org");
  EXPECT_FLOAT_EQ(d.Autoren[0].AufwandAlt, 40);
  EXPECT_FLOAT_EQ(d.Autoren[0].AufwandPunkte, 7);
  EXPECT_EQ(Listenzeilen(d).value(0), "ID: 7; Stunden: 2,50; Lizenz:0; Anna (anna@example.org) ");

  // Cancel after a change leaves the entry as it was.
  Antwort = [](QDialog& dialog) {
    dynamic_cast<TFormAutorabfrage&>(dialog).LabeledEditQVAutor->setText("Verworfen");
    return int(mrCancel);
  };
  d.ListBoxAutoren->setCurrentRow(1);
  d.ListBoxAutorenDblClick();
  EXPECT_EQ(d.Autoren[1].Name, "Bernd");
}

TEST_F(DateiInfo, TheCategoryComesFromTheCategoryTree) {
  TFormDateiInfo d;
  // Triggering ActionFarbe opens the category choice. Its tree file is categories.txt in the
  // official folder's _Setup.
  d.LabeledEditQVKategorie->setText("\\Alt");
  // No tree file: one box, no dialog, the text stays.
  d.ActionFarbe->trigger();
  EXPECT_TRUE(Gezeigt.isEmpty());
  ASSERT_EQ(Meldungen.size(), 1);
  EXPECT_TRUE(Meldungen[0].contains("categories.txt"));
  // The same text goes to the log with a leading "2 ".
  EXPECT_EQ(Protokoll.Zeilen(), QStringList{"2 " + Meldungen[0]});
  EXPECT_EQ(d.LabeledEditQVKategorie->text(), "\\Alt");

  // Tab indentation nests the nodes: Nord and Sued go under Strecken, Hafen under Nord.
  Temp.Schreiben("offiziell/_Setup/categories.txt", "Strecken\r\n\tNord\r\n\t\tHafen\r\n\tSued\r\n");
  // Confirmed without a selection: unchanged.
  Antwort = [](QDialog&) { return int(mrOk); };
  d.ActionFarbe->trigger();
  // This time only the category dialog is recorded and no new message box appears.
  EXPECT_EQ(Gezeigt, QStringList{"FormKategoriewahl"});
  EXPECT_EQ(d.LabeledEditQVKategorie->text(), "\\Alt");

  Antwort = [](QDialog& dialog) {
    auto& k = dynamic_cast<TFormKategoriewahl&>(dialog);
    k.TreeViewFarben->setCurrentItem(k.TreeViewFarben->topLevelItem(0)->child(0));
    return int(mrOk);
  };
  d.ActionFarbe->trigger();
  // The chosen node becomes its path from the root, each part after a backslash.
  EXPECT_EQ(d.LabeledEditQVKategorie->text(), "\\Strecken\\Nord");

  Antwort = [](QDialog& dialog) {
    auto& k = dynamic_cast<TFormKategoriewahl&>(dialog);
    k.TreeViewFarben->setCurrentItem(k.TreeViewFarben->topLevelItem(0));
    return int(mrCancel);
  };
  // Cancel ignores the node picked in the tree.
  d.ActionFarbe->trigger();
  EXPECT_EQ(d.LabeledEditQVKategorie->text(), "\\Strecken\\Nord");
}

TEST_F(DateiInfo, NeededFilesAreInsertedAtTheCurrentRow) {
  TFormDateiInfo d;
  TDateiInfoFelder f;
  f.Dateien = QStringList{"eins.ls3", "zwei.ls3"};
  d.Fuellen(f);
  d.show();
  const QString gewaehlt = Temp.Schreiben("offiziell/Strecken/Nord/Gleis.ls3", "x");
  // The picked file lies in the official folder, and the grid takes its path below that folder,
  // written with backslashes.
  d.OpenDialogQVDatei->AnzeigenSetzen([&](QFileDialog& dialog) {
    dialog.selectFile(gewaehlt);
    return int(QDialog::Accepted);
  });
  // Row 2 is current, so the new path goes in there and "zwei.ls3" moves down to row 3.
  d.StringGridQVDateien->RowSetzen(2);
  d.ActionDateiWahl->trigger();
  ASSERT_EQ(d.StringGridQVDateien->RowCount(), 4);
  EXPECT_EQ(d.StringGridQVDateien->Cells(0, 1), "eins.ls3");
  EXPECT_EQ(d.StringGridQVDateien->Cells(0, 2), "Strecken\\Nord\\Gleis.ls3");
  EXPECT_EQ(d.StringGridQVDateien->Cells(0, 3), "zwei.ls3");

  // Cancelled: nothing inserted.
  d.OpenDialogQVDatei->AnzeigenSetzen([](QFileDialog&) { return int(QDialog::Rejected); });
  d.ActionDateiWahl->trigger();
  // Cancelling the file dialog leaves the grid at four rows.
  EXPECT_EQ(d.StringGridQVDateien->RowCount(), 4);

  d.StringGridQVDateien->RowSetzen(1);
  // A new empty row goes in at the current row 1. Deleting row 1 removes it again, back to four
  // rows.
  d.ActionZeileNeu->trigger();
  EXPECT_EQ(d.StringGridQVDateien->Cells(0, 1), "");
  EXPECT_EQ(d.StringGridQVDateien->Cells(0, 2), "eins.ls3");
  d.StringGridQVDateien->RowSetzen(1);
  d.ActionZeileLoeschen->trigger();
  EXPECT_EQ(d.StringGridQVDateien->Cells(0, 1), "eins.ls3");
  EXPECT_EQ(d.StringGridQVDateien->RowCount(), 4);
}

TEST_F(DateiInfo, EachDialogIsTranslatedWhenCreated) {
  // The entries that say "never" are for captions that must not change: the dots action and the
  // image-only load button keep their designed texts.
  const TEnglisch englisch(Temp,
                           "FormDateiInfo.Caption = File information\n"
                           "FormDateiInfo.LabeledEditQVKategorie.EditLabel.Caption = Category\n"
                           "FormDateiInfo.ActionZeileNeu.Caption = New row\n"
                           "FormDateiInfo.ActionFarbe.Caption = never\n"
                           "FormAutorabfrage.Caption = Author\n"
                           "FormAutorabfrage.LabelLizenz.Caption = Licence\n"
                           "FormKategoriewahl.ButtonHinzufuegen.Caption = Add field\n"
                           "FormKategoriewahl.SpeedButtonLaden.Caption = never\n");
  {
    TFormDateiInfo d;
    EXPECT_EQ(d.windowTitle(), "File information");
    EXPECT_EQ(d.LabeledEditQVKategorie->EditLabel()->text(), "Category");
    EXPECT_EQ(d.ActionZeileNeu->text(), "New row");
    EXPECT_EQ(d.ActionFarbe->text(), "...");
    TFormAutorabfrage a;
    EXPECT_EQ(a.windowTitle(), "Author");
    EXPECT_EQ(a.LabelLizenz->text(), "Licence");
    TFormKategoriewahl k;
    // The category dialog is translated at construction too, without being shown.
    EXPECT_EQ(k.ButtonHinzufuegen->text(), "Add field");
    EXPECT_EQ(k.SpeedButtonLaden->text(), "");
  }
}

TEST_F(DateiInfo, IconsComeFromTheApplicationsCollectionByName) {
  TImageCollection bilder;
  KiroGesamtBilderEintragen(bilder);
  // The collection is installed globally for the block and removed afterwards, so later checks see
  // none.
  ImageCollectionKiroGesamtSetzen(&bilder);
  {
    TFormDateiInfo d;
    for (QAction* a : {d.ActionAutorAnfuegen, d.ActionZeileNeu, d.ActionZeileLoeschen, d.ActionDateiWahl})
      EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    // Equal cache keys show that the icon is the collection's "icon_oeffnen" itself, not merely
    // some picture.
    EXPECT_EQ(d.ActionDateiWahl->icon().cacheKey(), bilder.Icon("icon_oeffnen").cacheKey());
    TFormKategoriewahl k;
    // The category dialog's four tool buttons get their icons from the same collection.
    for (QToolButton* b : {k.BitBtnBaumAufklappen, k.BitBtnBaumEinklappen, k.SpeedButtonLaden, k.SpeedButtonSpeichern})
      EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    EXPECT_EQ(k.SpeedButtonSpeichern->icon().cacheKey(), bilder.Icon("icon_speichern").cacheKey());
  }
  ImageCollectionKiroGesamtSetzen(nullptr);
  // Without a collection the dialogs still open, without pictures.
  TFormKategoriewahl ohne;
  EXPECT_TRUE(ohne.SpeedButtonLaden->icon().isNull());
}

// "..." pressed by keys opens the real category dialog, whose tree takes the focus (Qt then makes
// its first node the current one without selecting it); OK by Return takes only a picked node.
TEST_F(DateiInfoGezeigt, TheCategoryDialogAnsweredByKeys) {
  // Two roots: Strecken with the child Nord, and Fahrzeuge.
  Temp.Schreiben("offiziell/_Setup/categories.txt", "Strecken\r\n\tNord\r\nFahrzeuge\r\n");
  struct TFall {
    const char* name;
    QList<QKeyCombination> tasten;  // in the category dialog
    QString kategorie;
  };
  // Case 2: Right expands Strecken, Down picks Nord, and Return confirms. Case 3: Down picks the
  // next root, Fahrzeuge, and Escape drops it.
  const TFall faelle[] = {
      {"OK without a picked node", {Qt::Key_Return}, "\\Alt"},
      {"a node picked with the arrow keys", {Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}, "\\Strecken\\Nord"},
      {"a node picked, then cancelled", {Qt::Key_Down, Qt::Key_Escape}, "\\Alt"},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.name);
    TFormDateiInfo d;
    TDateiInfoFelder felder;
    felder.Kategorie = "\\Alt";
    d.Fuellen(felder);
    QString fokus, danach;
    test::TTastenfolge benutzer;
    // The steps run in order as each named dialog comes up. First "..." is pressed by keys, then
    // the focus in the category dialog is noted and the case's keys are sent. Finally the category
    // is read back in the file-information dialog, which is then left with Escape.
    benutzer
        .Dann("FormDateiInfo",
              [&](QDialog&) {
                d.BitBtnFarbe->setFocus(Qt::TabFocusReason);
                // Space on the focused button presses it, which opens the category dialog from
                // inside the running exec.
                QTest::keyClick(d.BitBtnFarbe, Qt::Key_Space);
              })
        .Dann("FormKategoriewahl", [&](QDialog&) { fokus = QApplication::focusWidget()->objectName(); })
        .Tasten("FormKategoriewahl", f.tasten)
        .Dann("FormDateiInfo", [&](QDialog&) { danach = d.LabeledEditQVKategorie->text(); })
        .Tasten("FormDateiInfo", {Qt::Key_Escape});
    benutzer.Starten();
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    // When a step never ran, Fertig is false, and Verpasst is printed with the failure.
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    // The tree takes the focus when the category dialog opens, so the case keys reach it.
    EXPECT_EQ(fokus, "TreeViewFarben");
    EXPECT_EQ(danach, f.kategorie);
  }
  // No case showed a message box, so the tree file was found each time.
  EXPECT_TRUE(Meldungen.isEmpty());
}

namespace {
// The control a focused widget belongs to (a date picker's inner edit counts as the picker).
QString Steuerelement(const QWidget* w) {
  while (w && (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))) w = w->parentWidget();
  // Walks up from the widget, past unnamed widgets and Qt's own "qt_" parts, to the first named
  // one. It returns an empty string when none is left.
  return w ? w->objectName() : QString();
}
}  // namespace

// Return and F2 on a focused author open the author dialog for that author; OK there stores the
// edit, and the file-information dialog stays open until its own OK.
TEST_F(DateiInfoGezeigt, ReturnOrF2OnAnAuthorEditsIt) {
  for (const Qt::Key taste : {Qt::Key_Return, Qt::Key_F2}) {
    SCOPED_TRACE(taste);
    TFormDateiInfo d;
    TDateiInfoFelder felder;
    // With two authors, two Down presses end on Bert, the last row, however the first press moves
    // the current row.
    felder.Autoren = {Autor(7, 2.5f, Liz_Standard, "Anna", "a@x", ""), Autor(9, 1, Liz_Privat, "Bert", "b@x", "")};
    d.Fuellen(felder);
    QString gezeigterName;
    test::TTastenfolge benutzer;
    benutzer
        .Dann("FormDateiInfo",
              [&](QDialog&) {
                d.ListBoxAutoren->setFocus(Qt::TabFocusReason);
                QTest::keyClick(d.ListBoxAutoren, Qt::Key_Down);
                QTest::keyClick(d.ListBoxAutoren, Qt::Key_Down);
                // Return or F2 on the current author must open the author form on Bert.
                QTest::keyClick(d.ListBoxAutoren, taste);
              })
        .Dann("FormAutorabfrage",
              [&](QDialog& a) {
                auto& abfrage = dynamic_cast<TFormAutorabfrage&>(a);
                gezeigterName = abfrage.LabeledEditQVAutor->text();
                abfrage.LabeledEditQVAutor->setText("Berta");
                // Return in the name edit confirms the author form, so the changed name is stored
                // while the file-information dialog stays open for its Escape.
                QTest::keyClick(abfrage.LabeledEditQVAutor, Qt::Key_Return);
              })
        .Tasten("FormDateiInfo", {Qt::Key_Escape});
    benutzer.Starten();
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    EXPECT_EQ(gezeigterName, "Bert");
    ASSERT_EQ(d.Autoren.size(), 2);
    EXPECT_EQ(d.Autoren[1].Name, "Berta");
  }
}

// Text from the file goes back whole when the dialog is confirmed untouched, however long.
TEST_F(DateiInfoGezeigt, ALongCategoryComesBackWhole) {
  TFormDateiInfo d;
  TDateiInfoFelder felder;
  // 40000 characters exceed QLineEdit's default maximum length of 32767, so the category must come
  // back whole rather than cut at that length.
  felder.Kategorie = QString(40000, u'k');
  d.Fuellen(felder);
  test::TTastenfolge benutzer;
  benutzer.Tasten("FormDateiInfo", {Qt::Key_Return});
  benutzer.Starten();
  EXPECT_EQ(d.exec(), QDialog::Accepted);
  ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
  TDateiInfoFelder raus;
  d.Auslesen(raus);
  EXPECT_EQ(raus.Kategorie.size(), 40000);
  // The size check comes first, so that a mismatch does not print forty thousand characters; the
  // equality is then tested without printing either string.
  EXPECT_TRUE(raus.Kategorie == felder.Kategorie);
}

// A date typed with its separators stays in the picker and is the date stored; only Tab leaves.
TEST_F(DateiInfoGezeigt, ADateTypedWithItsSeparatorsIsTaken) {
  TFormDateiInfo d;
  TDateiInfoFelder felder;
  felder.EinsatzAb = TDateTime::AusDatum(QDate(2024, 3, 15));
  d.Fuellen(felder);
  QStringList fokus;
  test::TTastenfolge benutzer;
  benutzer.Dann("FormDateiInfo", [&](QDialog&) {
    d.DateTimePickerEinsatzAb->setFocus(Qt::TabFocusReason);
    // Home puts the cursor at the day, so the ten characters overwrite the shown date from its
    // start.
    QTest::keyClick(d.DateTimePickerEinsatzAb, Qt::Key_Home);
    for (const QChar c : QStringLiteral("15.04.2025")) {
      // The focus is read after each character, so a separator that moved the focus onward would
      // show up here.
      QTest::keyClicks(QApplication::focusWidget(), QString(c));
      fokus << Steuerelement(QApplication::focusWidget());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  benutzer.Starten();
  EXPECT_EQ(d.exec(), QDialog::Accepted);
  ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
  // Ten characters, ten times the same control: none of the dots in "15.04.2025" moves the focus
  // out.
  EXPECT_EQ(fokus, QStringList(10, "DateTimePickerEinsatzAb"));
  TDateiInfoFelder raus;
  d.Auslesen(raus);
  // The stored date is the typed 15 April 2025, not the preset 15 March 2024.
  EXPECT_EQ(raus.EinsatzAb.AlsQDateTime().date(), QDate(2025, 4, 15));
}

// Tab walks the shown dialog top to bottom, left to right, and leaves the description and the
// file grid instead of typing into them or walking their cells.
TEST_F(DateiInfoGezeigt, TabFollowsTheWindow) {
  // The chain ends with its first control again, so the last Tab must wrap from OK back to the
  // file name.
  const QStringList kette = {"LabeledEditQVDateiname", "LabeledEditQVVersion", "ListBoxAutoren",
                             "LabeledEditQVKategorie", "BitBtnFarbe", "DateTimePickerEinsatzAb",
                             "CheckBoxEinsatzAbKeineAngabe", "DateTimePickerEinsatzBis",
                             "CheckBoxEinsatzbisKeineAngabe", "LabeledEditQVObjektID", "MemoBeschreibung",
                             "StringGridQVDateien", "ButtonAbbrechen", "ButtonOK", "LabeledEditQVDateiname"};
  TFormDateiInfo d;
  TDateiInfoFelder felder;
  felder.Autoren = {Autor(7, 2.5f, Liz_Standard, "Anna", "a@x", "")};
  felder.EinsatzAb = TDateTime::AusDatum(QDate(2024, 5, 1));
  felder.EinsatzBis = TDateTime::AusDatum(QDate(2030, 1, 1));
  felder.Dateien = QStringList{"eins.ls3", "zwei.ls3", "drei.ls3"};
  d.Fuellen(felder);
  QStringList vorwaerts, rueckwaerts;
  QString beschreibung, nachStrgTab;
  test::TTastenfolge benutzer;
  benutzer
      .Dann("FormDateiInfo",
            [&](QDialog&) {
              // The focus is set with the Tab reason, as arriving by Tab would set it.
              d.LabeledEditQVDateiname->setFocus(Qt::TabFocusReason);
              for (qsizetype i = 0; i < kette.size(); ++i) {
                vorwaerts << Steuerelement(QApplication::focusWidget());
                if (i + 1 < kette.size()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
              }
              for (qsizetype i = 0; i < kette.size(); ++i) {
                // Shift+Tab walks the chain backwards. Prepending each control turns that walk
                // back into the chain's own order for the comparison.
                rueckwaerts.prepend(Steuerelement(QApplication::focusWidget()));
                if (i + 1 < kette.size()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
              }
              // Typing in the description, then Tab: the text stays as typed and the grid has the focus.
              d.MemoBeschreibung->setFocus(Qt::TabFocusReason);
              QTest::keyClicks(d.MemoBeschreibung, "Hafen");
              QTest::keyClick(d.MemoBeschreibung, Qt::Key_Tab);
              // The text and the focused control, joined by "|", make one string, so a single
              // comparison checks both.
              beschreibung = d.MemoBeschreibung->toPlainText() + u'|' + Steuerelement(QApplication::focusWidget());
              // Ctrl+Tab is how a TAB still gets into the text.
              d.MemoBeschreibung->setFocus(Qt::TabFocusReason);
              QTest::keyClick(d.MemoBeschreibung, Qt::Key_Tab, Qt::ControlModifier);
              nachStrgTab = d.MemoBeschreibung->toPlainText() + u'|' + Steuerelement(QApplication::focusWidget());
            })
      .Tasten("FormDateiInfo", {Qt::Key_Escape});
  benutzer.Starten();
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
  EXPECT_EQ(vorwaerts.join(", ").toStdString(), kette.join(", ").toStdString());
  EXPECT_EQ(rueckwaerts.join(", ").toStdString(), kette.join(", ").toStdString());
  // Tab left the memo with the typed text intact and skipped the grid's cells. Ctrl+Tab added a
  // tab character and kept the focus in the memo.
  EXPECT_EQ(beschreibung.toStdString(), "Hafen|StringGridQVDateien");
  EXPECT_EQ(nachStrgTab.toStdString(), "Hafen\t|MemoBeschreibung");
}

namespace {
// What a screen reader announces for each control of a dialog that can take the focus (inner
// parts such as a date picker's edit are announced through their control).
QMap<QString, QString> ZugaenglicheNamen(QDialog& Dialog) {
  QMap<QString, QString> namen;
  for (QWidget* w : Dialog.findChildren<QWidget*>()) {
    // Only widgets of this dialog's own window that take Tab focus count. Qt's "qt_" parts are
    // skipped because their control speaks for them. A widget without an accessible interface
    // records an empty name, which then fails the check.
    if (w->window() != &Dialog || !(w->focusPolicy() & Qt::TabFocus) || w->objectName().startsWith("qt_")) continue;
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    namen[w->objectName()] = i ? i->text(QAccessible::Name) : QString();
  }
  return namen;
}
}  // namespace

// Every control of the three dialogs has a name for screen readers, in the window's language;
// image-only buttons show what they do as a tool tip too.
TEST_F(DateiInfo, EveryControlHasAnAccessibleNameInTheWindowsLanguage) {
  TEnglisch englisch(Temp,
                     "FormDateiInfo.LabelAutoren.Caption = Authors\n"
                     "FormDateiInfo.LabelEinsatzAb.Caption = Usable from\n"
                     "FormDateiInfo.LabelEinsatzBis.Caption = Usable until\n"
                     "FormDateiInfo.LabelBeschreibung.Caption = Short description\n"
                     "FormDateiInfo.LabelDateien.Caption = Files this file needs\n"
                     "FormDateiInfo.BitBtnFarbe.Hint = Choose category...\n"
                     "FormAutorabfrage.LabelLizenz.Caption = Licence\n"
                     "FormKategoriewahl.Caption = Category choice\n"
                     "FormKategoriewahl.BitBtnBaumAufklappen.Hint = Expand all\n"
                     "FormKategoriewahl.BitBtnBaumEinklappen.Hint = Collapse all\n"
                     "FormKategoriewahl.SpeedButtonLaden.Hint = Load tree...\n"
                     "FormKategoriewahl.SpeedButtonSpeichern.Hint = Save tree...\n");
  struct TFall {
    const char* sprache;
    // Without a table the dialogs keep their designed German texts.
    TSprachtabelle* tabelle;  // none: the texts as designed
    QMap<QString, QString> namen;  // the controls the designed window left unnamed
  };
  const TFall faelle[] = {
      {"Deutsch",
       nullptr,
       {{"ListBoxAutoren", "Autoren"},
        {"DateTimePickerEinsatzAb", "Einsetzbar ab"},
        {"DateTimePickerEinsatzBis", "Einsetzbar bis"},
        {"MemoBeschreibung", "Kurze Beschreibung"},
        {"StringGridQVDateien", QString::fromUtf8("Dateien, die von dieser Datei benötigt werden")},
        {"ComboBoxQVLizenz", "Lizenz"},
        {"TreeViewFarben", "Kategoriewahl"},
        {"BitBtnBaumAufklappen", "Alle aufklappen"},
        {"BitBtnBaumEinklappen", "Alle einklappen"},
        {"SpeedButtonLaden", "Baum laden..."},
        {"SpeedButtonSpeichern", "Baum speichern..."},
        {"BitBtnFarbe", QString::fromUtf8("Kategorie wählen...")}}},
      {"English",
       &englisch.Tabelle,
       {{"ListBoxAutoren", "Authors"},
        {"DateTimePickerEinsatzAb", "Usable from"},
        {"DateTimePickerEinsatzBis", "Usable until"},
        {"MemoBeschreibung", "Short description"},
        {"StringGridQVDateien", "Files this file needs"},
        {"ComboBoxQVLizenz", "Licence"},
        {"TreeViewFarben", "Category choice"},
        {"BitBtnBaumAufklappen", "Expand all"},
        {"BitBtnBaumEinklappen", "Collapse all"},
        {"SpeedButtonLaden", "Load tree..."},
        {"SpeedButtonSpeichern", "Save tree..."},
        {"BitBtnFarbe", "Choose category..."}}},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.sprache);
    // The loop sets the global table directly; TEnglisch puts the previous one back when the test
    // ends.
    Sprachtabelle = f.tabelle;
    TFormDateiInfo d;
    TFormAutorabfrage a;
    a.ComboBoxQVLizenz->setCurrentIndex(2);  // the name stays the label's, not the chosen item
    TFormKategoriewahl k;
    QMap<QString, QString> namen;
    // All three dialogs are shown, and every focusable control in them must have a non-empty name.
    // The names are then pooled, so each expected name is looked up in whichever dialog holds it.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&d, &a, &k}) {
      dialog->show();
      const QMap<QString, QString> n = ZugaenglicheNamen(*dialog);
      for (auto i = n.begin(); i != n.end(); ++i) {
        EXPECT_FALSE(i.value().isEmpty()) << dialog->objectName().toStdString() << "." << i.key().toStdString();
        namen.insert(i.key(), i.value());
      }
    }
    for (auto i = f.namen.begin(); i != f.namen.end(); ++i)
      EXPECT_EQ(namen.value(i.key()).toStdString(), i.value().toStdString()) << i.key().toStdString();
    // Image-only buttons carry the same text as tool tip and as accessible name.
    for (QToolButton* b : {k.BitBtnBaumAufklappen, k.BitBtnBaumEinklappen, k.SpeedButtonLaden, k.SpeedButtonSpeichern})
      EXPECT_EQ(b->toolTip().toStdString(), f.namen.value(b->objectName()).toStdString());
    // The chosen licence is the combo's value.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(a.ComboBoxQVLizenz)->text(QAccessible::Value).toStdString(),
              TFormAutorabfrage::Lizenztexte()[2].toStdString());
    // The dots button shows its dots (tag 1) in every language, but says what it does.
    EXPECT_EQ(d.BitBtnFarbe->text().toStdString(), "...");
    EXPECT_EQ(d.BitBtnFarbe->toolTip().toStdString(), f.namen.value("BitBtnFarbe").toStdString());
  }
}

namespace {

// A date as a person types it, with the date it means (none for a day that does not exist or a
// text that is no date). The meaning comes from the generator, not from the field's reader.
struct TGetippt {
  QString Text;
  std::optional<QDate> Gemeint;
};

// The fixed cases include leap days in 2024 and 2023, 31 April, a three-digit year, day 0, month
// 13, a one-digit day and month, slashes, and a letter in the year. The eight random dates come
// from a fixed seed, so every run types the same texts.
QList<TGetippt> Datumseingaben() {
  QList<TGetippt> f = {{"15.04.2025", QDate(2025, 4, 15)}, {"29.02.2023", std::nullopt},
                       {"31.04.2024", std::nullopt},       {"29.02.2024", QDate(2024, 2, 29)},
                       {"15.04.202", std::nullopt},        {"00.01.2024", std::nullopt},
                       {"15.13.2024", std::nullopt},       {"1.4.2025", QDate(2025, 4, 1)},
                       {"15/04/2025", QDate(2025, 4, 15)}, {"15.04.2o25", std::nullopt}};
  std::mt19937 zufall(47);
  for (int i = 0; i < 8; ++i) {
    // The day can be up to 31 in any month, so impossible dates such as 31 February can be drawn.
    // QDate marks them invalid, and their meaning is then none.
    const int j = 1930 + int(zufall() % 100), m = 1 + int(zufall() % 12), t = 1 + int(zufall() % 31);
    const QDate d(j, m, t);
    const std::optional<QDate> gemeint = d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    const QString tt = QString::number(t).rightJustified(2, u'0'), mm = QString::number(m).rightJustified(2, u'0');
    const QString jjjj = QString::number(j), jj = jjjj.right(2);
    // Four forms of one date: for 5 March 1987 they are "05.03.1987", "05031987", "05.03.87" and
    // "050387". All mean the same day, so a two-digit year must fall between 1930 and 2029.
    f += {{tt + u'.' + mm + u'.' + jjjj, gemeint}, {tt + mm + jjjj, gemeint}, {tt + u'.' + mm + u'.' + jj, gemeint},
          {tt + mm + jj, gemeint}};
  }
  return f;
}

// A number as a person of the locale types it, with the number meant (none for a text that is no
// number). The meaning comes from the parts the generator builds it from, not from a reader.
struct TZahlGetippt {
  QString Text;
  std::optional<double> Gemeint;
  bool Schlicht = false;  // sign, digits and at most one decimal separator: a number field takes it
};

// The rows are written as a German types them ("." groups thousands, "," separates decimals);
// under English the two change places, so each row means the same number in both locales.
QList<TZahlGetippt> Zahleneingaben(const QLocale& Gebiet) {
  const auto ziffern = [](std::uint64_t z) { return QString::number(z); };
  // Inserts a point every three digits from the right: "1234567" first becomes "1234.567", then
  // "1.234.567".
  const auto gruppiert = [&](std::uint64_t z) {
    QString t = ziffern(z);
    for (qsizetype i = t.size() - 3; i > 0; i -= 3) t.insert(i, u'.');
    return t;
  };
  // The fixed rows cover the int32 limits and one past each, signs, leading zeros, spaces,
  // exponents, group separators, both decimal separators, a leading comma and digits of another
  // script. Schlicht marks those that a number field must take.
  QList<TZahlGetippt> f = {
      {"0", 0, true},  {"-8", -8, true}, {"+5", 5, true}, {"007", 7, true}, {"-0", 0, true}, {" 12 ", 12},
      {"2147483647", 2147483647.0, true}, {"-2147483648", -2147483648.0, true}, {"2147483648", 2147483648.0, true},
      {"-2147483649", -2147483649.0, true}, {"12abc", {}}, {"-", {}}, {"+-5", {}}, {"1e5", 1e5}, {"1e39", 1e39},
      {QString::fromUtf8("\u0661\u0662\u0663"), 123}, {"1 000", 1000}, {"1.000", 1000}, {"-2.147.483.648", -2147483648.0},
      {"1,000", 1, true}, {"1,5", 1.5, true}, {"1.5", 1.5, true}, {"-2,25", -2.25, true}, {"1.234,5", 1234.5},
      {"1,5e3", 1500}, {"2,123456789", 2.123456789, true}, {"1,5h", {}}, {",5", 0.5, true},
      {QString::fromUtf8("\u0663\u066B\u0665"), 3.5}};
  std::mt19937 zufall(47);
  for (int i = 0; i < 2; ++i) {
    // A decimal number, with and without groups, and with the other separator before its decimals.
    const std::uint64_t ganz = zufall() % 100000, n = zufall() % 7, teiler = std::uint64_t(std::pow(10.0, double(n)));
    // The whole part is below 100000, with 0 to 6 decimals. bruch stays below 10 to the n, so with
    // n = 2 and bruch = 7 the decimals read "07".
    const std::uint64_t bruch = zufall() % teiler;
    const bool minus = zufall() % 2;
    const QString vz = minus ? QStringLiteral("-") : QString();
    const double v = (minus ? -1 : 1) * (double(ganz) + double(bruch) / double(teiler));
    const QString nachkomma = n ? ziffern(bruch).rightJustified(qsizetype(n), u'0') : QString();
    // The grouped row is plain only below 1000, where no point is inserted. In the next row,
    // exactly three digits after the point read as a thousands group: 12 and 345 give "12.345",
    // meaning 12345. With any other count, the point is a decimal separator and the row is plain.
    f += {{vz + ziffern(ganz) + (n ? u',' + nachkomma : QString()), v, true},
          {vz + gruppiert(ganz) + (n ? u',' + nachkomma : QString()), v, ganz < 1000}};
    // Three digits after the group separator make a thousands group.
    if (n) f += {vz + ziffern(ganz) + u'.' + nachkomma, n == 3 ? (minus ? -1 : 1) * double(ganz * 1000 + bruch) : v, n != 3};
    // A whole number near the limits, plain, grouped and with leading zeros.
    const std::int64_t w = (i % 2 ? INT32_MAX : INT32_MIN) + (i % 2 ? -1 : 1) * std::int64_t(zufall() % 3) +
                           (i % 2 ? 1 : -1) * std::int64_t(zufall() % 2);
    // i = 0 draws near INT32_MIN and i = 1 near INT32_MAX. The last term can step one past the
    // limit, so each boundary is tried from both sides.
    const QString wvz = w < 0 ? QStringLiteral("-") : QString();
    const std::uint64_t betrag = std::uint64_t(w < 0 ? -w : w);
    f += {{wvz + ziffern(betrag), double(w), true}, {wvz + gruppiert(betrag), double(w)},
          {wvz + "00" + ziffern(betrag), double(w), true}};
  }
  // Under a locale whose decimal separator is a point, every point and comma swap places.
  // "1.234,5" becomes "1,234.5" and still means 1234.5.
  if (Gebiet.decimalPoint() == u".")
    for (TZahlGetippt& z : f)
      for (QChar& c : z.Text)
        if (c == u'.' || c == u',') c = c == u'.' ? u',' : u'.';
  return f;
}

// Key by key; a character beyond ASCII comes as an input method sends it: as text, with no key.
void Tippen(QWidget& Feld, const QString& Text) {
  for (const QChar c : Text) {
    // An ASCII character goes as a key click; any other goes as text with Qt::Key_unknown.
    if (c.unicode() < 0x80)
      QTest::keyClicks(&Feld, QString(c));
    else
      QTest::sendKeyEvent(QTest::Click, &Feld, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// The ways a user enters a value into the field that has the focus after Tab: the cursor where
// Tab leaves it, at the start, inside (a date's month), a part selected (a date's day), by a
// click, or pasted.
struct TWeg {
  const char* Name;
  std::function<void(QWidget& Feld, const QString& Text)> Eingeben;
};

const TWeg kWege[] = {
    {"typed after Tab", [](QWidget& f, const QString& t) { Tippen(f, t); }},
    {"typed from the start",
     [](QWidget& f, const QString& t) {
       QTest::keyClick(&f, Qt::Key_Home);
       Tippen(f, t);
     }},
    {"typed from inside",
     [](QWidget& f, const QString& t) {
       QTest::keyClick(&f, Qt::Key_Home);
       // In a shown date such as "01.03.2024", four Rights from Home stop after "01.0", inside the
       // month.
       for (int i = 0; i < 4; ++i) QTest::keyClick(&f, Qt::Key_Right);
       Tippen(f, t);
     }},
    {"typed over the selected day",
     [](QWidget& f, const QString& t) {
       QTest::keyClick(&f, Qt::Key_Home);
       // Two Shift+Right from Home select the day's two digits, which the typed text then
       // replaces.
       QTest::keyClick(&f, Qt::Key_Right, Qt::ShiftModifier);
       QTest::keyClick(&f, Qt::Key_Right, Qt::ShiftModifier);
       Tippen(f, t);
     }},
    {"typed after a click",
     [](QWidget& f, const QString& t) {
       QTest::mouseClick(&f, Qt::LeftButton, {}, QPoint(f.width() / 3, f.height() / 2));
       Tippen(f, t);
     }},
    {"pasted",
     [](QWidget& f, const QString& t) {
       // Pasting inserts the whole text at once, unlike the other ways, which send it character by
       // character.
       QApplication::clipboard()->setText(t);
       QTest::keyClick(&f, Qt::Key_V, Qt::ControlModifier);
     }},
};

}  // namespace

// Whatever way a date is typed, under a German or an English locale, the date stored is the
// date typed; a text that is no date is refused where it stands: the field says so, OK is greyed
// with that reason, Return shows it, and the old date stays.
TEST_F(DateiInfoGezeigt, ATypedDateIsStoredAsTypedOrRefusedVisibly) {
  const QDate alt(2024, 3, 1);
  // Each date is entered in each of the six ways under both locales, on a fresh dialog that holds
  // 1 March 2024.
  for (const QLocale& gebiet : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
    TGebietsschema schema(gebiet);
    for (const TGetippt& g : Datumseingaben()) {
      for (const TWeg& weg : kWege) {
        SCOPED_TRACE(gebiet.name().toStdString() + " " + weg.Name + " " + g.Text.toStdString());
        TFormDateiInfo d;
        TDateiInfoFelder felder;
        felder.EinsatzAb = TDateTime::AusDatum(alt);
        d.Fuellen(felder);
        // Cleared for each round so that the checks count only this round's boxes.
        Meldungen.clear();
        bool okGrau = false, feldSagtEs = false;
        QString fokus;
        test::TTastenfolge benutzer;
        benutzer.Dann("FormDateiInfo", [&](QDialog&) {
          d.BitBtnFarbe->setFocus(Qt::TabFocusReason);
          // Tab from the dots button reaches "Einsetzbar ab", as the focus assertion below
          // confirms.
          QTest::keyClick(d.BitBtnFarbe, Qt::Key_Tab);
          fokus = QApplication::focusWidget()->objectName();
          weg.Eingeben(*QApplication::focusWidget(), g.Text);
          // OK's state and both tool tips are read before Return, while the typed text still
          // stands.
          okGrau = !d.ButtonOK->isEnabled() && !d.ButtonOK->toolTip().isEmpty();
          feldSagtEs = !d.DateTimePickerEinsatzAb->toolTip().isEmpty();
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
          // A refused Return leaves the dialog open, so Escape ends exec with Rejected; an
          // accepted one has already closed the dialog.
          if (d.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        benutzer.Starten();
        const int ergebnis = d.exec();
        ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
        ASSERT_EQ(fokus, "DateTimePickerEinsatzAb");
        TDateiInfoFelder raus;
        d.Auslesen(raus);
        if (g.Gemeint) {
          EXPECT_EQ(ergebnis, QDialog::Accepted);
          EXPECT_EQ(raus.EinsatzAb.AlsQDateTime().date(), *g.Gemeint);
          EXPECT_TRUE(Meldungen.isEmpty());
        } else {
          EXPECT_EQ(ergebnis, QDialog::Rejected);
          EXPECT_TRUE(okGrau);
          EXPECT_TRUE(feldSagtEs);
          ASSERT_EQ(Meldungen.size(), 1);
          // The message starts with the German caption because no language table is set.
          EXPECT_TRUE(Meldungen[0].startsWith("Einsetzbar ab: ")) << Meldungen[0].toStdString();
          EXPECT_EQ(raus.EinsatzAb.AlsQDateTime().date(), alt);
        }
      }
    }
  }
}

// Whatever way a number is typed, under a German or an English locale, into the author's ID, the
// object ID or the author's effort (the two dialogs' decimal field), the number stored is the
// number typed; what the field cannot hold as typed greys OK with the field's reason, which
// Return shows, and nothing is stored. A plain number the field can hold is taken.
TEST_F(DateiInfoGezeigt, ATypedNumberIsStoredAsTypedOrRefusedVisibly) {
  struct TZahlfeld {
    const char* Feld;
    const char* Beschriftung;
    bool Ganz;  // an int32, else a Single
    const char* Vorgaenger;  // where Tab (or Shift+Tab) arrives from
    Qt::Key Taste;
    std::function<std::unique_ptr<QDialog>()> Machen;  // the field empty, all else valid
    std::function<double(QDialog&)> Gespeichert;
  };
  // A fresh author form with licence 0 chosen, so only the typed field can grey OK.
  const auto autorabfrage = [] {
    auto a = std::make_unique<TFormAutorabfrage>();
    a->ComboBoxQVLizenz->setCurrentIndex(0);
    return std::unique_ptr<QDialog>(std::move(a));
  };
  // The author ID is reached by Shift+Tab from the name, the effort by Tab from the e-mail, and
  // the object ID by Tab from the second "Keine Angabe" box.
  const TZahlfeld felder[] = {
      {"LabeledEditQVAutorID", "Autor-ID", true, "LabeledEditQVAutor", Qt::Key_Backtab, autorabfrage,
       [](QDialog& d) { return double(dynamic_cast<TFormAutorabfrage&>(d).GetAutor().AutorID); }},
      {"LabeledEditQVAufwandspunkteStunden", "Eigener Arbeitsaufwand [h]", false, "LabeledEditQVemail", Qt::Key_Tab,
       autorabfrage, [](QDialog& d) { return double(dynamic_cast<TFormAutorabfrage&>(d).GetAutor().AufwandStunden); }},
      {"LabeledEditQVObjektID", "Objekt-ID", true, "CheckBoxEinsatzbisKeineAngabe", Qt::Key_Tab,
       [] {
         auto d = std::make_unique<TFormDateiInfo>();
         d->Fuellen(TDateiInfoFelder{});
         // The dialog is filled with empty fields and the object ID then cleared, so the typed
         // text is all the edit holds.
         d->LabeledEditQVObjektID->clear();
         return std::unique_ptr<QDialog>(std::move(d));
       },
       [](QDialog& d) {
         TDateiInfoFelder raus;
         dynamic_cast<TFormDateiInfo&>(d).Auslesen(raus);
         return double(raus.ObjektID);
       }},
  };
  for (const QLocale& gebiet : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
    TGebietsschema schema(gebiet);
    for (const TZahlfeld& feld : felder) {
      for (const TZahlGetippt& g : Zahleneingaben(gebiet)) {
        // What the field can hold of the number meant.
        std::optional<double> haltbar = g.Gemeint;
        // An integer field cannot hold a fraction or a value beyond int32: 2147483648 is a number,
        // but neither ID can store it.
        if (haltbar && feld.Ganz && (*haltbar != std::trunc(*haltbar) || *haltbar < INT32_MIN || *haltbar > INT32_MAX))
          haltbar.reset();
        // A Single cannot hold more than the largest float, so 1e39 may not be stored in the
        // effort.
        if (haltbar && !feld.Ganz && std::abs(*haltbar) > double(std::numeric_limits<float>::max())) haltbar.reset();
        // An integer field must take only plain texts with neither point nor comma. "1,000" is
        // plain as a decimal, yet an ID may refuse it.
        const bool mussNehmen = haltbar && g.Schlicht && (!feld.Ganz || !(g.Text.contains(u'.') || g.Text.contains(u',')));
        for (const TWeg& weg : kWege) {
          SCOPED_TRACE(gebiet.name().toStdString() + " " + feld.Feld + " " + weg.Name + " \"" + g.Text.toStdString() + "\"");
          const std::unique_ptr<QDialog> d = feld.Machen();
          // The predecessor, the edit and OK are found by object name, so the same code serves
          // both dialog types.
          QWidget* const vorgaenger = d->findChild<QWidget*>(feld.Vorgaenger);
          auto* const edit = d->findChild<QLineEdit*>(feld.Feld);
          auto* const ok = d->findChild<QPushButton*>("ButtonOK");
          ASSERT_TRUE(vorgaenger && edit && ok);
          Meldungen.clear();
          bool okGrau = false;
          QString fokus, gezeigt, grund;
          test::TTastenfolge benutzer;
          benutzer.Dann(d->objectName(), [&](QDialog&) {
            vorgaenger->setFocus(Qt::TabFocusReason);
            // Backtab goes with Shift, as a real Shift+Tab sends it.
            QTest::keyClick(vorgaenger, feld.Taste, feld.Taste == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            fokus = QApplication::focusWidget()->objectName();
            weg.Eingeben(*QApplication::focusWidget(), g.Text);
            // Read before Return, to show that the field never rewrites what was typed, whatever
            // the way of entry.
            gezeigt = edit->text();
            okGrau = !ok->isEnabled();
            grund = ok->toolTip();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (d->isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
          });
          benutzer.Starten();
          const int ergebnis = d->exec();
          ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
          ASSERT_EQ(fokus, feld.Feld);
          EXPECT_EQ(gezeigt.toStdString(), g.Text.toStdString());
          if (ergebnis == QDialog::Accepted) {
            // Acceptance is allowed for any holdable text, plain or not, but the stored number
            // must then be exactly the number meant; the effort is compared as a float.
            ASSERT_TRUE(haltbar) << "stored " << feld.Gespeichert(*d) << " for a text the field cannot hold";
            if (feld.Ganz)
              EXPECT_EQ(feld.Gespeichert(*d), *haltbar);
            else
              EXPECT_FLOAT_EQ(float(feld.Gespeichert(*d)), float(*haltbar));
            EXPECT_TRUE(Meldungen.isEmpty());
          } else {
            // A refusal must never hit a plain, holdable number. It must put the field's caption
            // in OK's tool tip and in the single message that Return shows.
            EXPECT_FALSE(mussNehmen) << "refused a plain number";
            EXPECT_TRUE(okGrau);
            EXPECT_TRUE(grund.contains(QString::fromUtf8(feld.Beschriftung) + ": ")) << grund.toStdString();
            ASSERT_EQ(Meldungen.size(), 1);
            EXPECT_TRUE(Meldungen[0].contains(QString::fromUtf8(feld.Beschriftung) + ": ")) << Meldungen[0].toStdString();
          }
        }
      }
    }
  }
}

// The object ID takes what the reader stores as typed; any other text greys OK with the reason,
// which Return shows, instead of becoming 0.
TEST_F(DateiInfoGezeigt, AnObjectIdThatIsNoWholeNumberIsRefusedVisibly) {
  // "1e5", "1.000" and "4,711" each mean a number but are refused here, as are the other-script
  // digits. Only a signed or unsigned run of ASCII digits within int32 is taken.
  const struct {
    const char* text;
    std::optional<std::int32_t> zahl;
  } faelle[] = {{"20817", 20817},       {"-8", -8},         {"+5", 5},           {"2147483647", 2147483647},
                {"-2147483648", INT32_MIN}, {"2147483648", {}}, {"-2147483649", {}}, {"20817x", {}},
                {"12abc", {}},          {"1e5", {}},        {"1.000", {}},       {"4,711", {}},
                {"\u0664\u0667", {}}};
  for (const QLocale& gebiet : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
    TGebietsschema schema(gebiet);
    for (const auto& f : faelle) {
      SCOPED_TRACE(gebiet.name().toStdString() + " " + f.text);
      TFormDateiInfo d;
      TDateiInfoFelder felder;
      felder.ObjektID = 99;
      d.Fuellen(felder);
      Meldungen.clear();
      test::TTastenfolge benutzer;
      benutzer.Dann("FormDateiInfo", [&](QDialog&) {
        d.LabeledEditQVObjektID->setFocus(Qt::TabFocusReason);
        // Selecting all first makes the typed text replace the preset 99.
        d.LabeledEditQVObjektID->selectAll();
        // Key by key, as an input method sends digits of another script too.
        for (const QChar c : QString::fromUtf8(f.text))
          QTest::sendKeyEvent(QTest::Click, d.LabeledEditQVObjektID, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(d.LabeledEditQVObjektID, Qt::Key_Return);
        if (d.isVisible()) QTest::keyClick(d.LabeledEditQVObjektID, Qt::Key_Escape);
      });
      benutzer.Starten();
      const int ergebnis = d.exec();
      ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
      // Refused or not, the field keeps the text exactly as typed.
      EXPECT_EQ(d.LabeledEditQVObjektID->text(), QString::fromUtf8(f.text));
      if (f.zahl) {
        EXPECT_EQ(ergebnis, QDialog::Accepted);
        TDateiInfoFelder raus;
        d.Auslesen(raus);
        EXPECT_EQ(raus.ObjektID, *f.zahl);
      } else {
        EXPECT_EQ(ergebnis, QDialog::Rejected);
        EXPECT_FALSE(d.ButtonOK->isEnabled());
        ASSERT_EQ(Meldungen.size(), 1);
        EXPECT_TRUE(Meldungen[0].startsWith("Objekt-ID: ")) << Meldungen[0].toStdString();
        // The greyed OK carries the shown message as its tool tip and as its accessible
        // description.
        EXPECT_EQ(d.ButtonOK->toolTip(), Meldungen[0]);
        EXPECT_EQ(d.ButtonOK->accessibleDescription(), Meldungen[0]);
      }
    }
  }
}

// A keyboard user who arrives at the author list by Tab finds the first author current but not
// selected: Return and F2 edit that author; Insert adds one; Shift+F10 opens the list's and the
// grid's menus; Insert and Delete add and remove grid rows.
TEST_F(DateiInfoGezeigt, TheKeyboardReachesTheAuthorAndFileActions) {
  for (const Qt::Key taste : {Qt::Key_Return, Qt::Key_F2}) {
    SCOPED_TRACE(taste);
    TFormDateiInfo d;
    TDateiInfoFelder felder;
    felder.Autoren = {Autor(7, 2.5f, Liz_Standard, "Anna", "a@x", "")};
    felder.Dateien = QStringList{"eins.ls3", "zwei.ls3"};
    d.Fuellen(felder);
    QString bearbeitet, neu, menueAutor, menueDateien;
    QStringList zeilenNachEinfuegen, zeilenNachLoeschen;
    auto zeilen = [&] {
      QStringList z;
      for (int i = 1; i < d.StringGridQVDateien->RowCount(); ++i) z << d.StringGridQVDateien->Cells(0, i);
      return z;
    };
    test::TTastenfolge benutzer;
    benutzer
        .Dann("FormDateiInfo",
              [&](QDialog&) {
                d.LabeledEditQVVersion->setFocus(Qt::TabFocusReason);
                // Tab from the version edit lands in the author list, where the first author is
                // current, so the key edits Anna.
                QTest::keyClick(d.LabeledEditQVVersion, Qt::Key_Tab);
                QTest::keyClick(QApplication::focusWidget(), taste);
              })
        .Dann("FormAutorabfrage",
              [&](QDialog& a) {
                bearbeitet = dynamic_cast<TFormAutorabfrage&>(a).LabeledEditQVAutor->text();
                // Escape cancels the author form, so Anna stays unchanged.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
              })
        .Dann("FormDateiInfo", [&](QDialog&) { QTest::keyClick(d.ListBoxAutoren, Qt::Key_Insert); })
        .Dann("FormAutorabfrage",
              [&](QDialog& a) {
                // Insert on the list had opened a new author form, recorded here by its object
                // name.
                neu = a.objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
              })
        .Dann("FormDateiInfo",
              [&](QDialog&) {
                // Shift+F10 must open the list's menu, which is closed at once so the steps go on.
                QTest::keyClick(d.ListBoxAutoren, Qt::Key_F10, Qt::ShiftModifier);
                if (QWidget* m = QApplication::activePopupWidget()) {
                  menueAutor = m->objectName();
                  m->close();
                }
                d.StringGridQVDateien->setFocus(Qt::TabFocusReason);
                // Row 1 of the grid is made current, so Insert adds an empty row there and both
                // Deletes remove rows from there.
                d.StringGridQVDateien->setCurrentCell(1, 0);
                QTest::keyClick(d.StringGridQVDateien, Qt::Key_F10, Qt::ShiftModifier);
                if (QWidget* m = QApplication::activePopupWidget()) {
                  menueDateien = m->objectName();
                  m->close();
                }
                QTest::keyClick(d.StringGridQVDateien, Qt::Key_Insert);
                zeilenNachEinfuegen = zeilen();
                QTest::keyClick(d.StringGridQVDateien, Qt::Key_Delete);
                QTest::keyClick(d.StringGridQVDateien, Qt::Key_Delete);
                zeilenNachLoeschen = zeilen();
              })
        .Tasten("FormDateiInfo", {Qt::Key_Escape});
    benutzer.Starten();
    d.exec();
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    EXPECT_EQ(bearbeitet, "Anna");
    EXPECT_EQ(neu, "FormAutorabfrage");
    EXPECT_EQ(menueAutor, "SpTBXPopupMenuAutor");
    EXPECT_EQ(menueDateien, "SpTBXPopupMenuDateien");
    EXPECT_EQ(zeilenNachEinfuegen.size(), 3);
    EXPECT_EQ(zeilenNachEinfuegen.count(QString()), 1);
    // Two files plus one inserted row give three rows, one of them empty; two deletions leave one.
    EXPECT_EQ(zeilenNachLoeschen.size(), 1);
  }
}

// The two "Keine Angabe" boxes are named after the date each belongs to, in the window's language.
// Shift+F10 opens an edit's own menu (cut, copy, paste) as the Menu key does, so a keyboard
// without a Menu key reaches paste by menu too: the date fields and the object ID.
TEST_F(DateiInfo, ShiftF10OpensAnEditsMenu) {
  TFormDateiInfo d;
  d.show();
  // Waiting until the window is exposed lets focus and popups behave as they do on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  for (QWidget* feld : std::initializer_list<QWidget*>{d.DateTimePickerEinsatzAb, d.DateTimePickerEinsatzBis,
                                                       d.LabeledEditQVObjektID}) {
    SCOPED_TRACE(feld->objectName().toStdString());
    feld->setFocus();
    QString offen;
    // The menu runs its own loop: it is looked at, and closed, from there.
    QTimer::singleShot(0, &d, [&offen] {
      if (QWidget* p = QApplication::activePopupWidget()) {
        offen = QString::fromLatin1(p->metaObject()->className());
        p->close();
      }
    });
    // The queued timer fires inside the menu's own loop, records the popup's class and closes it,
    // which lets keyClick return.
    QTest::keyClick(feld, Qt::Key_F10, Qt::ShiftModifier);
    // If no menu opened, the timer fires here instead and finds nothing. offen then stays empty,
    // and the timer cannot reach the next field's round.
    QCoreApplication::processEvents();
    EXPECT_EQ(offen.toStdString(), "QMenu");
  }
}

TEST_F(DateiInfo, EachKeineAngabeBoxIsNamedAfterItsDate) {
  TEnglisch englisch(Temp,
                     "FormDateiInfo.LabelEinsatzAb.Caption = Usable from\n"
                     "FormDateiInfo.LabelEinsatzBis.Caption = Usable until\n"
                     "FormDateiInfo.CheckBoxEinsatzAbKeineAngabe.Caption = Not given\n"
                     "FormDateiInfo.CheckBoxEinsatzbisKeineAngabe.Caption = Not given\n");
  for (TSprachtabelle* tabelle : {static_cast<TSprachtabelle*>(nullptr), &englisch.Tabelle}) {
    Sprachtabelle = tabelle;
    TFormDateiInfo d;
    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString(); };
    // Each name is the date's caption, a colon and the box's own caption, so the two identical
    // "Not given" captions still differ.
    EXPECT_EQ(name(d.CheckBoxEinsatzAbKeineAngabe), tabelle ? "Usable from: Not given" : "Einsetzbar ab: Keine Angabe");
    EXPECT_EQ(name(d.CheckBoxEinsatzbisKeineAngabe), tabelle ? "Usable until: Not given" : "Einsetzbar bis: Keine Angabe");
  }
}

// A greyed OK says why in the window's language: the field's caption and what is wrong with it.
TEST_F(DateiInfo, TheReasonsForAGreyedOKAreInTheWindowsLanguage) {
  TEnglisch englisch(Temp,
                     "FormDateiInfo.LabelEinsatzAb.Caption = Usable from\n"
                     "FormDateiInfo.LabeledEditQVObjektID.EditLabel.Caption = Object ID\n"
                     "FormDateiInfo.KeinDatum = No valid date (DD.MM.YYYY)\n"
                     "FormDateiInfo.KeineGanzzahl = No whole number from -2147483648 to 2147483647\n"
                     "FormAutorabfrage.LabeledEditQVAutorID.EditLabel.Caption = Author ID\n"
                     "FormAutorabfrage.LabelLizenz.Caption = Licence\n"
                     "FormAutorabfrage.KeineGanzzahl = No whole number from -2147483648 to 2147483647\n"
                     "FormAutorabfrage.KeineLizenz = No licence chosen\n"
                     "FormAutorabfrage.LabeledEditQVAufwandspunkteStunden.EditLabel.Caption = Own effort [h]\n"
                     "FormAutorabfrage.KeineZahl = No number (comma or point before the decimals, no thousands "
                     "separators)\n");
  const struct {
    const char* fall;
    // verderben spoils one field of the fresh dialogs and returns the OK button that must then be
    // grey.
    std::function<QPushButton*(TFormDateiInfo&, TFormAutorabfrage&)> verderben;
    const char *deutsch, *englisch;
  } faelle[] = {
      {"a date that does not exist",
       [](TFormDateiInfo& d, TFormAutorabfrage&) {
         // setText alone, without keys or Return, must already grey OK and give the reason.
         d.DateTimePickerEinsatzAb->setText("31.04.2024");
         return d.ButtonOK;
       },
       "Einsetzbar ab: Kein gültiges Datum (TT.MM.JJJJ)", "Usable from: No valid date (DD.MM.YYYY)"},
      {"an object ID with letters",
       [](TFormDateiInfo& d, TFormAutorabfrage&) {
         d.LabeledEditQVObjektID->setText("20817x");
         return d.ButtonOK;
       },
       "Objekt-ID: Keine ganze Zahl von -2147483648 bis 2147483647",
       "Object ID: No whole number from -2147483648 to 2147483647"},
      {"an author ID with a group separator",
       [](TFormDateiInfo&, TFormAutorabfrage& a) {
         a.ComboBoxQVLizenz->setCurrentIndex(0);
         // A group separator makes the author ID no whole number, even though the licence is set.
         a.LabeledEditQVAutorID->setText("1.000");
         return a.ButtonOK;
       },
       "Autor-ID: Keine ganze Zahl von -2147483648 bis 2147483647",
       "Author ID: No whole number from -2147483648 to 2147483647"},
      {"no licence",
       [](TFormDateiInfo&, TFormAutorabfrage& a) {
         // Index -1 clears the licence choice, which alone must grey OK.
         a.ComboBoxQVLizenz->setCurrentIndex(-1);
         return a.ButtonOK;
       },
       "Lizenz: Keine Lizenz gewählt", "Licence: No licence chosen"},
      {"an effort with letters",
       [](TFormDateiInfo&, TFormAutorabfrage& a) {
         a.ComboBoxQVLizenz->setCurrentIndex(0);
         a.LabeledEditQVAufwandspunkteStunden->setText("12abc");
         return a.ButtonOK;
       },
       "Eigener Arbeitsaufwand [h]: Keine Zahl (Komma oder Punkt vor den Nachkommastellen, ohne Tausenderpunkte)",
       "Own effort [h]: No number (comma or point before the decimals, no thousands separators)"},
  };
  for (TSprachtabelle* tabelle : {static_cast<TSprachtabelle*>(nullptr), &englisch.Tabelle}) {
    Sprachtabelle = tabelle;
    for (const auto& f : faelle) {
      SCOPED_TRACE(std::string(tabelle ? "English " : "Deutsch ") + f.fall);
      TFormDateiInfo d;
      TFormAutorabfrage a;
      QPushButton* ok = f.verderben(d, a);
      // The reason is the caption and the message joined by ": ", both from the table when one is
      // set.
      const std::string erwartet = tabelle ? f.englisch : f.deutsch;
      EXPECT_FALSE(ok->isEnabled());
      EXPECT_EQ(ok->toolTip().toStdString(), erwartet);
      EXPECT_EQ(ok->accessibleDescription().toStdString(), erwartet);
    }
  }
}

// A keyboard user who tabs into "Einsetzbar ab" opens the calendar with F4, Alt+Down or Space;
// there Right goes a day on and Down a week on, and Return chooses that day and closes the
// calendar without confirming the dialog, which Return then confirms.
TEST_F(DateiInfoGezeigt, TheCalendarWorksByKeyboard) {
  // Three keys that must each open the calendar popup from the focused date field.
  const QKeyCombination oeffnen[] = {Qt::Key_F4, Qt::ALT | Qt::Key_Down, Qt::Key_Space};
  for (const QKeyCombination taste : oeffnen) {
    SCOPED_TRACE(QKeySequence(taste).toString().toStdString());
    TFormDateiInfo d;
    TDateiInfoFelder felder;
    felder.EinsatzAb = TDateTime::AusDatum(QDate(2024, 3, 1));
    d.Fuellen(felder);
    QString fokus;
    bool offen = false, nachWahlOffen = true, dialogNachWahlDa = false;
    QDate imFeld;
    test::TTastenfolge benutzer;
    benutzer.Dann("FormDateiInfo", [&](QDialog&) {
      d.BitBtnFarbe->setFocus(Qt::TabFocusReason);
      QTest::keyClick(d.BitBtnFarbe, Qt::Key_Tab);
      fokus = QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), taste.key(), taste.keyboardModifiers());
      QWidget* aufklapp = QApplication::activePopupWidget();
      // The popup must be visible and hold a QCalendarWidget. If not, the dialog is rejected so
      // that exec returns and the assertion below fails.
      offen = aufklapp && aufklapp->findChild<QCalendarWidget*>() && aufklapp->isVisible();
      if (!offen) {
        d.reject();
        return;
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      // From 1 March, Right moves to 2 March and Down one week on, to 9 March; Return takes that
      // day.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      nachWahlOffen = aufklapp->isVisible();
      dialogNachWahlDa = d.isVisible();
      // The field's text is read in the dd.MM.yyyy form it shows.
      imFeld = QDate::fromString(d.DateTimePickerEinsatzAb->text(), "dd.MM.yyyy");
      // This second Return goes to the dialog and confirms it.
      if (QApplication::focusWidget()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    benutzer.Starten();
    const int ergebnis = d.exec();
    ASSERT_TRUE(benutzer.Fertig()) << benutzer.Verpasst().toStdString();
    EXPECT_EQ(fokus, "DateTimePickerEinsatzAb");
    ASSERT_TRUE(offen);
    EXPECT_FALSE(nachWahlOffen);
    EXPECT_TRUE(dialogNachWahlDa);
    EXPECT_EQ(imFeld, QDate(2024, 3, 9));
    EXPECT_EQ(ergebnis, QDialog::Accepted);
    TDateiInfoFelder raus;
    d.Auslesen(raus);
    EXPECT_EQ(raus.EinsatzAb.AlsQDateTime().date(), QDate(2024, 3, 9));
  }
}

namespace {

// Why a control of a shown dialog does not show its whole text ("" when it does): a caption
// narrower or lower than its text, a field or button smaller than its text needs, or a control
// laid over another.
QStringList Abgeschnitten(QDialog& Dialog) {
  QStringList fehler;
  QList<QWidget*> steuer;
  for (QWidget* w : Dialog.findChildren<QWidget*>()) {
    // Qt's own parts of a control (a spin box's edit) are named "qt_...".
    if (!w->isVisibleTo(&Dialog) || w->objectName().startsWith(QStringLiteral("qt_")) || w->isWindow()) continue;
    // Invisible widgets, Qt's own parts and separate windows such as popups are skipped. Only
    // labels, buttons, line edits, combo boxes and scroll areas are measured.
    const bool teil = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                      qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractScrollArea*>(w);
    if (!teil) continue;
    // Parts of a control (the date field's button) belong to it.
    bool innen = false;
    // A widget inside a line edit, a combo box or a scroll area belongs to that control and is
    // measured as part of it.
    for (QWidget* p = w->parentWidget(); p && p != &Dialog; p = p->parentWidget())
      innen = innen || qobject_cast<QLineEdit*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractScrollArea*>(p);
    if (!innen) steuer << w;
  }
  // What of a control can be seen: its parents and the dialog cut it off at their edges.
  auto sichtbar = [&Dialog](const QWidget* w) {
    // What a user can see is the widget's rectangle in dialog coordinates, cut by each ancestor's
    // rectangle and by the dialog.
    QRect r(w->mapTo(&Dialog, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != &Dialog; p = p->parentWidget())
      r &= QRect(p->mapTo(&Dialog, QPoint(0, 0)), p->size());
    return r & Dialog.rect();
  };
  // A caption of a labelled edit has no name of its own: its text names it.
  auto name = [](const QWidget* w) {
    const auto* l = qobject_cast<const QLabel*>(w);
    return !w->objectName().isEmpty() ? w->objectName() : l ? u'"' + l->text() + u'"' : QString();
  };
  for (QWidget* w : steuer) {
    const QString n = name(w);
    const QRect hier = sichtbar(w);
    if (const auto* l = qobject_cast<QLabel*>(w)) {
      const QFontMetrics fm(l->font());
      const int breite = std::min(l->contentsRect().width(), hier.width());
      const int hoehe = std::min(l->contentsRect().height(), hier.height());
      // A wrapping label is checked only for height, using the height it needs at its width. A
      // single-line label is checked for width too, on its text as OhneKuerzel returns it.
      const int textHoehe = l->wordWrap() ? l->heightForWidth(l->width()) : fm.height();
      const int textBreite = fm.horizontalAdvance(OhneKuerzel(l->text()));
      if (!l->wordWrap() && textBreite > breite) fehler << n + QStringLiteral(": text %1 px wide in %2").arg(textBreite).arg(breite);
      if (textHoehe > hoehe) fehler << n + QStringLiteral(": text %1 px high in %2").arg(textHoehe).arg(hoehe);
    } else if (!qobject_cast<QAbstractScrollArea*>(w)) {
      // A date field shows its whole date.
      if (const auto* datum = qobject_cast<TDatumswahlQV*>(w)) {
        const int textBreite = QFontMetrics(datum->font()).horizontalAdvance(datum->text());
        // A date field needs its text width plus 8 px of margin.
        if (textBreite + 8 > hier.width()) fehler << n + QStringLiteral(": date %1 px wide in %2").arg(textBreite).arg(hier.width());
      }
      const QSize braucht = w->minimumSizeHint();
      // Every other control, scroll areas apart, must get at least its minimumSizeHint in both
      // directions.
      if (hier.width() < braucht.width() || hier.height() < braucht.height())
        fehler << n + QStringLiteral(": %1x%2 for %3x%4").arg(hier.width()).arg(hier.height()).arg(braucht.width()).arg(braucht.height());
    }
    // A pair is compared only when the other name sorts after this one, so each overlap is
    // reported once.
    for (QWidget* v : steuer)
      if (v != w && name(v) > n && hier.intersects(sichtbar(v))) fehler << n + QStringLiteral(" lies over ") + name(v);
  }
  return fehler;
}

}  // namespace

// With a 16 pt desktop font both dialogs grow: every caption, field and button shows its whole
// text (a date field its whole date), and nothing lies over anything else, in German and in English.
TEST_F(DateiInfo, At16PointEveryTextFitsItsControl) {
  TEnglisch englisch(Temp,
                     "FormDateiInfo.LabeledEditQVDateiname.EditLabel.Caption = File name\n"
                     "FormDateiInfo.LabeledEditQVVersion.EditLabel.Caption = File format version\n"
                     "FormDateiInfo.LabelEinsatzAb.Caption = Usable from\n"
                     "FormDateiInfo.CheckBoxEinsatzAbKeineAngabe.Caption = Not specified\n"
                     "FormDateiInfo.LabelEinsatzBis.Caption = Usable until\n"
                     "FormDateiInfo.CheckBoxEinsatzbisKeineAngabe.Caption = Not specified\n"
                     "FormDateiInfo.LabeledEditQVObjektID.EditLabel.Caption = Object ID\n"
                     "FormDateiInfo.LabelDateien.Caption = Files this file needs\n"
                     "FormDateiInfo.ButtonAbbrechen.Caption = Cancel\n"
                     "FormAutorabfrage.LabeledEditQVAufwandspunkteStunden.EditLabel.Caption = Own effort [h]\n"
                     "FormAutorabfrage.LabelLizenz.Caption = Licence\n"
                     "FormAutorabfrage.ButtonAbbrechen.Caption = Cancel\n");
  const QFont vorher = QApplication::font();
  QFont gross = vorher;
  gross.setPointSize(16);
  // The application font is 16 pt for every dialog built below and is set back at the end.
  QApplication::setFont(gross);
  for (TSprachtabelle* tabelle : {static_cast<TSprachtabelle*>(nullptr), &englisch.Tabelle}) {
    Sprachtabelle = tabelle;
    SCOPED_TRACE(tabelle ? "English" : "Deutsch");
    TFormDateiInfo d;
    TDateiInfoFelder felder;
    // Long values, a four-digit ID and a long e-mail, make the author line and fields as wide as
    // real ones.
    felder.Autoren = {Autor(4711, 12.5f, Liz_Standard, "Anna Weber", "anna.weber@example.org", "")};
    felder.EinsatzAb = TDateTime::AusQDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    felder.EinsatzBis = TDateTime::AusQDateTime(QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    d.Fuellen(felder);
    TFormAutorabfrage a;
    for (QDialog* dialog : std::initializer_list<QDialog*>{&d, &a}) {
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
      // Joined by newlines, the failure lists every cut text in one message; an empty string means
      // everything fits.
      EXPECT_EQ(Abgeschnitten(*dialog).join(u'\n').toStdString(), "") << dialog->objectName().toStdString();
      // Hidden again, so only one dialog is on screen while the next is measured.
      dialog->hide();
    }
  }
  QApplication::setFont(vorher);
}
