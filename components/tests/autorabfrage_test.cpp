/*
 * Checks the author form. Whatever SetAutor puts in must come back from GetAutor under the C and a
 * German locale. It also covers the preset from the global settings, how typed hours and IDs are
 * read or refused, and when OK is enabled. TEinstellungenGesetzt swaps the global settings pointer
 * for one scope. Autor builds an author whose rated values AufwandAlt and AufwandPunkte the form
 * never edits, so each check can see that they survive.
 */
#include "components/AutorabfrageForm.h"
#include "components/ComboBoxQV.h"
#include "components/LabeledEditQV.h"
#include "foundation/Einstellungen.h"
#include "foundation/KiroTypen.h"
#include "testsupport/Gebietsschema.h"
#include "testsupport/Protokollfaenger.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace kiro;
using kiro::test::TGebietsschema;

namespace {

// Sets the global Einstellungen to the given pointer and restores the previous one on destruction,
// also when an assertion ends the test early.
class TEinstellungenGesetzt {
 public:
  explicit TEinstellungenGesetzt(TEinstellungen* e) : FVorher(Einstellungen) { Einstellungen = e; }
  ~TEinstellungenGesetzt() { Einstellungen = FVorher; }

 private:
  TEinstellungen* FVorher;
};

// Every author gets the same e-mail, remark and rated values 12.5 and 3.25; only ID, name, hours
// and licence vary from case to case.
TAutor Autor(std::int32_t id, const char* name, float stunden, TLizenz lizenz) {
  TAutor a;
  a.AutorID = id;
  a.Name = QString::fromUtf8(name);
  a.eMail = QStringLiteral("a@b.example");
  a.Bemerkung = QStringLiteral("Strecke; Signale");
  a.AufwandStunden = stunden;
  a.AufwandAlt = 12.5f;
  a.AufwandPunkte = 3.25f;
  a.Lizenz = lizenz;
  return a;
}

}  // namespace

TEST(FormAutorabfrage, WhatIsSetComesBackUnderEitherLocale) {
  struct TFall {
    const char* name;
    TAutor rein;
    // The hours after a round trip: the form keeps four decimals, so 1.23456 comes back as 1.2346.
    // 12345.6789f is compared only within the tolerance of EXPECT_FLOAT_EQ.
    float stunden;  // as it comes back
  };
  // The cases cover a negative ID, INT32_MAX, an empty name with non-ASCII in another, and each of
  // the six licence values.
  const TFall faelle[] = {
      {"four decimals", Autor(7, "Müller", 1.23456f, Liz_Standard), 1.2346f},
      {"pool", Autor(-3, "B", 0, Liz_StandardGeldinPool), 0},
      {"to the maker", Autor(2147483647, "C", 100, Liz_StandardGeldanKiro), 100},
      {"public domain", Autor(1, "", 0.5f, Liz_StandardPublicDomain), 0.5f},
      {"code 4", Autor(4, "D", 2.5f, Liz_Kommerziell), 2.5f},
      {"code 5", Autor(5, "E", 12345.6789f, Liz_Privat), 12345.6789f},
  };
  // Each case runs once per locale, so a form that wrote the hours with a comma but read them with
  // a point would fail under German.
  for (const QLocale& l : {QLocale(QLocale::C), QLocale(QLocale::German, QLocale::Germany)}) {
    TGebietsschema schema(l);
    for (const TFall& f : faelle) {
      SCOPED_TRACE(std::string(f.name) + " " + l.name().toStdString());
      TFormAutorabfrage d;
      d.SetAutor(f.rein);
      const TAutor raus = d.GetAutor();
      EXPECT_EQ(raus.AutorID, f.rein.AutorID);
      EXPECT_EQ(raus.Name, f.rein.Name);
      EXPECT_EQ(raus.eMail, f.rein.eMail);
      EXPECT_EQ(raus.Bemerkung, f.rein.Bemerkung);
      EXPECT_EQ(raus.Lizenz, f.rein.Lizenz);
      EXPECT_FLOAT_EQ(raus.AufwandStunden, f.stunden);
      // The rated values are not edited here and must survive an edit.
      EXPECT_FLOAT_EQ(raus.AufwandAlt, 12.5f);
      EXPECT_FLOAT_EQ(raus.AufwandPunkte, 3.25f);
      // The combo index equals the licence's enum value, so the items stand in the enum's order.
      EXPECT_EQ(d.ComboBoxQVLizenz->currentIndex(), int(f.rein.Lizenz));
      EXPECT_TRUE(d.ButtonOK->isEnabled());
    }
  }
}

TEST(FormAutorabfrage, ComponentsAndTheLicenceItems) {
  // With no settings at all the form must still build; every preset below is then empty.
  TEinstellungenGesetzt keine(nullptr);
  TFormAutorabfrage d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Autorenabfrage"));
  EXPECT_EQ(d.LabeledEditQVAufwandspunkteStunden->EditLabel()->text(), QStringLiteral("Eigener Arbeitsaufwand [h]"));
  EXPECT_FALSE(d.LabeledEditQVBewertungspunkte->isEnabled());
  ASSERT_EQ(d.ComboBoxQVLizenz->count(), 6);
  EXPECT_EQ(d.ComboBoxQVLizenz->itemText(5), QStringLiteral("Kommerzielle Sondernutzung"));
  EXPECT_EQ(d.ComboBoxQVLizenz->itemText(3),
            QStringLiteral("Add-On-Pool, keine Bewertungspunkte, Freigabe für jede Nutzung"));
  EXPECT_FALSE(d.ComboBoxQVLizenz->isEditable());
  // Every edit of the form, the disabled rated-points edit included, has a FloatFaktor of 1.
  for (auto* e : {d.LabeledEditQVAutorID, d.LabeledEditQVAutor, d.LabeledEditQVemail, d.LabeledEditQVBewertungspunkte,
                  d.LabeledEditQVAufwandspunkteStunden, d.LabeledEditQVBemerkung})
    EXPECT_FLOAT_EQ(e->FloatFaktor(), 1.0f);

  // Without settings everything is empty and no licence is chosen, so OK waits for one.
  EXPECT_TRUE(d.LabeledEditQVAutorID->text().isEmpty());
  EXPECT_TRUE(d.LabeledEditQVBewertungspunkte->text().isEmpty());
  EXPECT_EQ(d.ComboBoxQVLizenz->currentIndex(), -1);
  EXPECT_FALSE(d.ButtonOK->isEnabled());
  // Choosing a licence is what enables OK here; index 5 reads back as Liz_Privat.
  d.ComboBoxQVLizenz->setCurrentIndex(5);
  EXPECT_TRUE(d.ButtonOK->isEnabled());
  EXPECT_EQ(d.GetAutor().Lizenz, Liz_Privat);
  // A new author has no rated values.
  EXPECT_EQ(d.GetAutor().AufwandAlt, 0.0f);
  EXPECT_EQ(d.GetAutor().AufwandPunkte, 0.0f);
}

TEST(FormAutorabfrage, PresetFromTheSettings) {
  TEinstellungen e;
  e.AutorID = 4711;
  e.AutorName = QStringLiteral("Jörg Beispiel");
  e.AutorEMail = QStringLiteral("joerg@example.org");
  TEinstellungenGesetzt gesetzt(&e);
  TGebietsschema schema(QLocale(QLocale::German, QLocale::Germany));
  TFormAutorabfrage d;
  EXPECT_EQ(d.LabeledEditQVAutorID->text(), QStringLiteral("4711"));
  EXPECT_EQ(d.LabeledEditQVAutor->text(), e.AutorName);
  EXPECT_EQ(d.LabeledEditQVemail->text(), e.AutorEMail);
  // Under the German locale the rated points show with four decimals and a comma, even for a new
  // author.
  EXPECT_EQ(d.LabeledEditQVBewertungspunkte->text(), QStringLiteral("0,0000"));
  EXPECT_TRUE(d.LabeledEditQVBemerkung->text().isEmpty());
  EXPECT_TRUE(d.LabeledEditQVAufwandspunkteStunden->text().isEmpty());
  EXPECT_EQ(d.ComboBoxQVLizenz->currentIndex(), -1);
}

TEST(FormAutorabfrage, TypedValues) {
  TGebietsschema schema(QLocale(QLocale::German, QLocale::Germany));
  TFormAutorabfrage d;
  d.ComboBoxQVLizenz->setCurrentIndex(0);
  d.LabeledEditQVAufwandspunkteStunden->setText(QStringLiteral("2,5"));
  // Under German both a comma and a point before the decimals give 2.5.
  EXPECT_FLOAT_EQ(d.GetAutor().AufwandStunden, 2.5f);
  d.LabeledEditQVAufwandspunkteStunden->setText(QStringLiteral("2.5"));
  EXPECT_FLOAT_EQ(d.GetAutor().AufwandStunden, 2.5f);
  // More hours than the file's number holds are unreadable, not infinity.
  d.LabeledEditQVAufwandspunkteStunden->setText(QStringLiteral("1e39"));
  // 1e39 is above the largest float, so it reads as 0 and OK goes grey.
  EXPECT_EQ(d.GetAutor().AufwandStunden, 0.0f);
  // So OK cannot store them, nor what a German means by "1.000" (a thousand hours, which the
  // reader takes for one), nor hours with letters; a thousand in a decimal form is taken.
  EXPECT_FALSE(d.ButtonOK->isEnabled());
  for (const char* text : {"1.000", "1.000,5", "12abc"}) {
    d.LabeledEditQVAufwandspunkteStunden->setText(QString::fromUtf8(text));
    EXPECT_FALSE(d.ButtonOK->isEnabled()) << text;
  }
  d.LabeledEditQVAufwandspunkteStunden->setText(QStringLiteral("1000,0"));
  EXPECT_TRUE(d.ButtonOK->isEnabled());
  // "1000,0" has a comma before its decimals, so it reads as a thousand. "1.0000" has four digits
  // after the point, which no thousands group has, so it reads as one.
  EXPECT_FLOAT_EQ(d.GetAutor().AufwandStunden, 1000.0f);
  // The form an English edit shows still reads back.
  d.LabeledEditQVAufwandspunkteStunden->setText(QStringLiteral("1.0000"));
  EXPECT_TRUE(d.ButtonOK->isEnabled());
  EXPECT_FLOAT_EQ(d.GetAutor().AufwandStunden, 1.0f);
  {
    // An English thousand, which the reader would take for one.
    TGebietsschema englisch(QLocale(QLocale::English, QLocale::UnitedStates));
    d.LabeledEditQVAufwandspunkteStunden->setText(QStringLiteral("1,000"));
    // Under English the separators swap roles: "1,000" is refused and "1.000" is taken as one.
    EXPECT_FALSE(d.ButtonOK->isEnabled());
    d.LabeledEditQVAufwandspunkteStunden->setText(QStringLiteral("1.000"));
    EXPECT_TRUE(d.ButtonOK->isEnabled());
  }
  // An empty effort does not block OK, as the next checks show, which leaves the ID alone to
  // decide them.
  d.LabeledEditQVAufwandspunkteStunden->clear();

  // An ID that is no whole number stays as typed and cannot be confirmed, nor can a half-typed one.
  d.LabeledEditQVAutorID->clear();
  d.LabeledEditQVAutorID->setFocus();
  // insert types at the cursor of the focused edit, so the text builds up as a user's keystrokes
  // would build it.
  d.LabeledEditQVAutorID->insert(QStringLiteral("12"));
  EXPECT_TRUE(d.ButtonOK->isEnabled());
  d.LabeledEditQVAutorID->insert(QStringLiteral("a"));
  // The letter is not filtered out: the text keeps it, and OK goes grey instead.
  EXPECT_EQ(d.LabeledEditQVAutorID->text(), QStringLiteral("12a"));
  EXPECT_FALSE(d.ButtonOK->isEnabled());
  d.LabeledEditQVAutorID->setText(QStringLiteral("-"));
  EXPECT_FALSE(d.ButtonOK->isEnabled());
  // "-" alone is half typed and refused; "-8" is a whole number and reads back as -8.
  d.LabeledEditQVAutorID->setText(QStringLiteral("-8"));
  EXPECT_TRUE(d.ButtonOK->isEnabled());
  EXPECT_EQ(d.GetAutor().AutorID, -8);
}

TEST(FormAutorabfrage, AStoredLicenceBeyondTheItemsIsKept) {
  TFormAutorabfrage d;
  // Licence 7 lies beyond the six items, so the combo shows none. Yet OK stays enabled and
  // GetAutor returns 7 until an item is chosen.
  d.SetAutor(Autor(9, "F", 1, static_cast<TLizenz>(7)));
  EXPECT_EQ(d.ComboBoxQVLizenz->currentIndex(), -1);
  EXPECT_TRUE(d.ButtonOK->isEnabled());
  EXPECT_EQ(int(d.GetAutor().Lizenz), 7);
  // Choosing an item replaces it.
  d.ComboBoxQVLizenz->setCurrentIndex(1);
  EXPECT_EQ(d.GetAutor().Lizenz, Liz_StandardGeldinPool);
}
