/*
 * Holds the constant tables of anchor categories, of anchor types with their display texts, and of
 * named mesh render presets. They are kept as char16_t literals, which need no construction, and
 * are turned into QString tables. The two anchor tables are built inside function statics on their
 * first call and returned by reference. The preset table is a global array copied during static
 * initialisation. Each static_assert ties a literal table to the size of the std::array it is
 * copied into, so adding an entry means changing both.
 */
#include "foundation/KiroD3DTypen.h"

#include <QString>

#include <array>
#include <cstddef>
#include <iterator>

namespace kiro {

namespace {

using K = TAnkerKategorie;
using A = TAnkerTyp;

// One row of kAnker: the category, the anchor type it lists, and the display text.
struct AnkerKonstante {
  K Kategorie;
  A AnkerTyp;
  const char16_t* Beschreibung;
};

// Indexed by the enum's numeric value: AnkerKategorieDefinitionen pairs entry i with K(i), so this
// order must follow the enumerators of TAnkerKategorie.
constexpr const char16_t* kKategorieTexte[] = {u"Allgemeine Anker", u"Fahrzeuganker", u"Streckenanker",
                                                u"Führerstandsanker"};
static_assert(std::size(kKategorieTexte) == 4);

// The entries are grouped by category, and AnkerDefinitionen copies them in this order, each
// position to the same position.
constexpr AnkerKonstante kAnker[] = {
    {K::Allgemein, A::Ursprung, u"Ursprung"},
    {K::Allgemein, A::Lichtquelle, u"Lichtquelle"},
    {K::Allgemein, A::Soundquelle, u"Soundquelle"},
    {K::Allgemein, A::Kamerapunkt, u"Kamerapunkt"},
    {K::Allgemein, A::Partikelquelle, u"Partikelquelle"},
    {K::Allgemein, A::Beschriftung, u"Beschriftung"},
    {K::Fahrzeug, A::KupplungVorn, u"Kupplung vorn"},
    {K::Fahrzeug, A::KupplungHinten, u"Kupplung hinten"},
    {K::Fahrzeug, A::Drehgestell, u"Drehgestell"},
    {K::Fahrzeug, A::Stromabnehmer, u"Stromabnehmer"},
    {K::Fahrzeug, A::Tuer, u"Tür"},
    {K::Fahrzeug, A::Fahrgastplatz, u"Fahrgastplatz"},
    {K::Fahrzeug, A::Spitzenlicht, u"Spitzenlicht"},
    {K::Fahrzeug, A::Schlusslicht, u"Schlusslicht"},
    {K::Strecke, A::Signalmast, u"Signalmast"},
    {K::Strecke, A::Weichenantrieb, u"Weichenantrieb"},
    {K::Strecke, A::Fahrleitungsmast, u"Fahrleitungsmast"},
    {K::Strecke, A::Bahnsteigkante, u"Bahnsteigkante"},
    {K::Strecke, A::Haltepunkt, u"Haltepunkt"},
    {K::Fuehrerstand, A::Fahrersitz, u"Fahrersitz"},
    {K::Fuehrerstand, A::Instrument, u"Instrument"},
    {K::Fuehrerstand, A::Schalter, u"Schalter"},
    {K::Fuehrerstand, A::Hebel, u"Hebel"},
    {K::Fuehrerstand, A::Blickpunkt, u"Blickpunkt"},
};
// Must equal the 24 of the std::array in AnkerDefinitionen, whose loop reads kAnker[i] for every
// index up to 23; a shorter table would be read past its end.
static_assert(std::size(kAnker) == 24);

// One named preset; Flags is aggregate-initialised by position in the member order of
// TMeshRenderFlags, which the column comment below labels.
struct VoreinstellungKonstante {
  const char16_t* Name;
  TMeshRenderFlags Flags;
};

//                                          lit    transp double zwrite fog    shadow alpha
constexpr VoreinstellungKonstante kVoreinstellungen[] = {
    {u"Standard", {true, false, false, true, true, true, 0}},
    {u"Unbeleuchtet", {false, false, false, true, true, false, 0}},
    {u"Transparent", {true, true, false, false, true, false, 0}},
    {u"Glas", {true, true, true, false, true, false, 0}},
    {u"Laub", {true, false, true, true, true, true, 128}},
    {u"Zaun", {true, false, true, true, true, true, 96}},
    {u"Wasser", {true, true, false, false, true, false, 0}},
    {u"Leuchtend", {false, false, false, true, false, false, 0}},
    {u"Schattenkörper", {false, false, false, false, false, true, 0}},
    {u"Gelände", {true, false, false, true, true, false, 0}},
    {u"Straße", {true, false, false, true, true, false, 0}},
    {u"Gleis", {true, false, false, true, true, true, 0}},
    {u"Fahrleitung", {true, false, true, true, true, true, 64}},
    {u"Himmel", {false, false, true, false, false, false, 0}},
    {u"Ohne Nebel", {true, false, false, true, false, true, 0}},
    {u"Zweiseitig", {true, false, true, true, true, true, 0}},
    {u"Überlagerung", {false, true, false, false, false, false, 0}},
};
// Must match the 17 used by VoreinstellungenKopieren and TMeshRenderFlags_Voreinstellung, whose
// copy loop indexes this table for every element.
static_assert(std::size(kVoreinstellungen) == 17);

// Converts each UTF-16 name to a QString; the flags are copied unchanged.
std::array<TMeshRenderVoreinstellung, 17> VoreinstellungenKopieren() {
  std::array<TMeshRenderVoreinstellung, 17> a;
  for (std::size_t i = 0; i < a.size(); ++i)
    a[i] = {QString::fromUtf16(kVoreinstellungen[i].Name), kVoreinstellungen[i].Flags};
  return a;
}

}  // namespace

const std::array<TAnkerKategorieDef, 4>& AnkerKategorieDefinitionen() {
  // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe; every
  // later call returns the same table.
  static const std::array<TAnkerKategorieDef, 4> tabelle = [] {
    std::array<TAnkerKategorieDef, 4> t;
    // Category i gets the enumerator with value i and the text at position i.
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = {K(i), QString::fromUtf16(kKategorieTexte[i])};
    return t;
  }();
  return tabelle;
}

const std::array<TAnkerDef, 24>& AnkerDefinitionen() {
  static const std::array<TAnkerDef, 24> tabelle = [] {
    std::array<TAnkerDef, 24> t;
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = {kAnker[i].Kategorie, kAnker[i].AnkerTyp, QString::fromUtf16(kAnker[i].Beschreibung)};
    return t;
  }();
  return tabelle;
}

// Unlike the anchor tables, this one is filled during static initialisation, before main runs, not
// on first use.
std::array<TMeshRenderVoreinstellung, 17> TMeshRenderFlags_Voreinstellung = VoreinstellungenKopieren();

}  // namespace kiro
