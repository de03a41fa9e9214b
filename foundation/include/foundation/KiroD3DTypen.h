#pragma once
// Records of the product's 3D programs that the shared library carries for them: the anchor
// kinds, whose descriptions are built-in texts ("AnkerKategorie_" and "Anker_" with the row
// number), and the render presets. The installer itself reads neither.
#include <QString>

#include <array>
#include <cstdint>

namespace kiro {

// Where an anchor point sits in a model.
enum class TAnkerKategorie : std::uint8_t { Allgemein, Fahrzeug, Strecke, Fuehrerstand };

enum class TAnkerTyp : std::uint8_t {
  Ursprung, Lichtquelle, Soundquelle, Kamerapunkt, Partikelquelle, Beschriftung,
  KupplungVorn, KupplungHinten, Drehgestell, Stromabnehmer, Tuer, Fahrgastplatz, Spitzenlicht,
  Schlusslicht,
  Signalmast, Weichenantrieb, Fahrleitungsmast, Bahnsteigkante, Haltepunkt,
  Fahrersitz, Instrument, Schalter, Hebel, Blickpunkt,
};

struct TAnkerKategorieDef {
  TAnkerKategorie Kategorie;
  QString Beschreibung;
};

struct TAnkerDef {
  TAnkerKategorie Kategorie;
  TAnkerTyp AnkerTyp;
  QString Beschreibung;
};

// The constant tables, in row order (the row number is the text key's number).
const std::array<TAnkerKategorieDef, 4>& AnkerKategorieDefinitionen();
const std::array<TAnkerDef, 24>& AnkerDefinitionen();

// How a mesh is drawn.
struct TMeshRenderFlags {
  bool Beleuchtet = true;
  bool Transparent = false;
  bool Zweiseitig = false;
  bool ZSchreiben = true;
  bool Nebel = true;
  bool WirftSchatten = true;
  std::uint8_t AlphaReferenz = 0;  // alpha below which a pixel is not drawn; 0 draws every pixel
};

struct TMeshRenderVoreinstellung {
  QString Name;
  TMeshRenderFlags Flags;
};

// The presets the 3D programs offer, under the name they have always had there.
extern std::array<TMeshRenderVoreinstellung, 17> TMeshRenderFlags_Voreinstellung;

}  // namespace kiro
