/*
 * A line edit with a separate caption label that sits in the same parent, just above the edit, and
 * follows the edit's position, size, visibility, parent and enabled state through the event
 * handlers. The edit reads and writes its text as integers, hex colours, degrees for radians,
 * speeds and floats scaled by FFaktor, and ZahlAnzeigen does the number formatting.
 * MitBeschriftung wraps an edit in a container whose layout leaves room for the caption.
 */
#include "components/LabeledEditQV.h"

#include "components/Kontextmenue.h"

#include "components/Aktivfarbe.h"
#include "foundation/Konvertierung.h"
#include "foundation/Protokoll.h"

#include <QChar>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QSize>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>

namespace kiro {

namespace {

constexpr int kBeschriftungAbstand = 3;  // pixels between caption and edit, as the maker's default

// Returns the locale's decimal point if it is ',' or '.', and '.' otherwise, so shown numbers only
// ever use one of those two characters.
QString Trenner() {
  const QString t = QLocale().decimalPoint();
  return (t == u"," || t == u".") ? t : QStringLiteral(".");
}

std::string Fest(double Wert, int Nachkomma) {
  // 400 characters hold the longest fixed form of any finite double, over 300 integer digits, with
  // up to 18 decimals. A failed conversion yields "0". Fest(2.5, 2) gives "2.50".
  char puffer[400];
  const auto r = std::to_chars(puffer, puffer + sizeof puffer, Wert, std::chars_format::fixed, Nachkomma);
  return r.ec == std::errc() ? std::string(puffer, r.ptr) : std::string("0");
}

// True when Text holds the locale's thousands separator before exactly three digits that end the
// number or its integer part: a person means a group there, the reader a decimal separator. A
// separator before other digit counts ("1.5", "1.0000", the shown "1.234E12") is read as the
// decimal separator under either locale.
bool TausenderGruppe(const QString& Text) {
  const QString gruppe = QLocale().groupSeparator();
  // Only a '.' or ',' group separator can be confused with the decimal separator; any other group
  // character never triggers.
  if (gruppe != u"." && gruppe != u",") return false;
  const QChar g = gruppe[0], d = g == u'.' ? u',' : u'.';
  for (qsizetype i = Text.indexOf(g); i >= 0; i = Text.indexOf(g, i + 1)) {
    qsizetype j = i + 1;
    while (j < Text.size() && Text[j] >= u'0' && Text[j] <= u'9') ++j;
    // A group ends at the end of the text, at the other separator, at a further group separator or
    // at a blank. With '.' as the group separator, "1.234" and "1.234,5" return true and "1.2345"
    // does not.
    const bool ende = j == Text.size() || Text[j] == d || Text[j] == g || Text[j] == u' ';
    if (j - i - 1 == 3 && ende) return true;
  }
  return false;
}

// Container whose layout holds only the edit. The caption is moved into the same container by the
// edit's ParentChange handling and sits in the top margin that Abstaende reserves: caption height
// plus kBeschriftungAbstand.
class TBeschriftungskasten : public QWidget {
 public:
  TBeschriftungskasten(TLabeledEditQV* Edit, QWidget* Eltern) : QWidget(Eltern), FEdit(Edit) {
    FLayout = new QVBoxLayout(this);
    FLayout->addWidget(Edit);
    Abstaende();
  }
  QSize minimumSizeHint() const override { return Breiter(QWidget::minimumSizeHint()); }
  QSize sizeHint() const override { return Breiter(QWidget::sizeHint()); }

 protected:
  bool event(QEvent* e) override {
    // Polish and font changes can change the caption's size hint, so the margin is recomputed
    // then.
    if (e->type() == QEvent::Polish || e->type() == QEvent::FontChange) Abstaende();
    return QWidget::event(e);
  }

 private:
  void Abstaende() {
    const int oben = FEdit->EditLabel() ? FEdit->EditLabel()->sizeHint().height() + kBeschriftungAbstand : 0;
    FLayout->setContentsMargins(0, oben, 0, 0);
  }
  // The width is at least the caption's, so a caption longer than the edit is not clipped by the
  // container.
  QSize Breiter(QSize s) const {
    if (FEdit->EditLabel()) s.setWidth(std::max(s.width(), FEdit->EditLabel()->sizeHint().width()));
    return s;
  }
  TLabeledEditQV* FEdit;
  QVBoxLayout* FLayout;
};

}  // namespace

QWidget* MitBeschriftung(TLabeledEditQV* Edit, QWidget* Eltern) { return new TBeschriftungskasten(Edit, Eltern); }

QString ZahlAnzeigen(double Wert, int Nachkomma, int Praezision) {
  if (std::isnan(Wert)) return QStringLiteral("NAN");
  if (std::isinf(Wert)) return Wert > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  Nachkomma = std::clamp(Nachkomma, 0, 18);
  std::string text;
  // Writing Praezision-1 digits after the point in scientific form keeps exactly Praezision
  // significant digits, and exponent+1 is then the number of integer digits. With Praezision 10,
  // 12345678901 gives "1.234567890e+10"; 11 digits exceed 10, so the text becomes "1.23456789E10".
  // 0.000123456789012 with Nachkomma 4 stays fixed and gives "0.0001".
  if (Praezision > 0 && Wert != 0) {
    // Cut to Praezision significant digits; their exponent decides between the two forms.
    char puffer[64];
    const auto r = std::to_chars(puffer, puffer + sizeof puffer, Wert, std::chars_format::scientific, Praezision - 1);
    const std::string wiss(puffer, r.ptr);
    const auto e = wiss.find('e');
    const int exponent = std::stoi(wiss.substr(e + 1));
    if (exponent + 1 > Praezision) {
      std::string mantisse = wiss.substr(0, e);
      if (mantisse.find('.') != std::string::npos) {
        while (mantisse.back() == '0') mantisse.pop_back();
        if (mantisse.back() == '.') mantisse.pop_back();
      }
      text = mantisse + 'E' + std::to_string(exponent);
    } else {
      text = Fest(std::strtod(wiss.c_str(), nullptr), Nachkomma);
    }
  } else {
    text = Fest(Wert, Nachkomma);
  }
  // The sign is dropped only when nothing but '-', '0' and '.' remains: -0.00001 with 4 decimals
  // gives "-0.0000" and loses the sign, while "-0.5" keeps it.
  if (text == "-0" || text.rfind("-0.", 0) == 0) {
    // A value that rounds to zero is shown without a sign.
    if (text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  }
  QString ergebnis = QString::fromLatin1(text.data(), qsizetype(text.size()));
  // The mantissa of the E form gets the locale separator too, for example "1,23456789E10" under a
  // ',' locale.
  ergebnis.replace(u'.', Trenner());
  return ergebnis;
}

TLabeledEditQV::TLabeledEditQV(QWidget* parent) : QLineEdit(parent) {
  // The caption is a sibling in the edit's parent, not a child; the buddy link lets the caption's
  // mnemonic move focus to the edit.
  FEditLabel = new QLabel(parent);
  FEditLabel->setBuddy(this);
  // Qt's default of 32767 characters would cut a longer text that came from a file.
  setMaxLength(std::numeric_limits<int>::max());
  AktivfarbeSetzen(*this);
  UmschaltF10Anbinden(this);
}

TLabeledEditQV::~TLabeledEditQV() {
  // Owned by the common parent, or by nobody while the edit has none.
  delete FEditLabel.data();
}

QLabel* TLabeledEditQV::EditLabel() const { return FEditLabel.data(); }
QObject* TLabeledEditQV::EditLabelObjekt() const { return FEditLabel.data(); }

bool TLabeledEditQV::FloatFaktorSetzen(float Faktor) {
  // Zero is refused because SetzeAlsFloat divides by the factor. A refused value is logged and the
  // old factor stays.
  if (Faktor == 0.0f || !std::isfinite(Faktor)) {
    Protokollieren(QString(),
                   QStringLiteral("FloatFaktor %1 von \"%2\" abgelehnt, es bleibt %3")
                       .arg(QString::number(double(Faktor)), objectName(), QString::number(double(FFaktor))),
                   2);
    return false;
  }
  FFaktor = Faktor;
  return true;
}

std::int32_t TLabeledEditQV::LeseAlsInteger() const { return StrToIntSicher(text()); }
bool TLabeledEditQV::GanzzahlGueltig() const { return text().isEmpty() || GanzzahlAusText(text()).has_value(); }

bool TLabeledEditQV::FloatGueltig() const {
  if (text().isEmpty()) return true;
  // Under a locale with '.' as the group separator, "1.234" is refused even though it parses.
  const auto w = GleitkommaAusText(text());
  // The factor applies before the caller keeps a Single.
  return w && std::abs(*w * double(FFaktor)) <= double(std::numeric_limits<float>::max()) && !TausenderGruppe(text());
}

std::int64_t TLabeledEditQV::LeseAlsInteger64() const { return StrToInt64Sicher(text()); }

float TLabeledEditQV::LeseAlsGrad() const {
  // Degrees in the text become radians, computed in long double: "180" reads as pi.
  return float(static_cast<long double>(StrToFloatPunkt(text())) / 180.0L * std::numbers::pi_v<long double>);
}

// The inverse of SetzeAlsFloat: with factor 1000, the text "2" reads as 2000, and setting 2000
// shows "2.0000".
double TLabeledEditQV::LeseAlsFloat() const { return StrToFloatPunkt(text()) * double(FFaktor); }

double TLabeledEditQV::LeseAlsGeschw() const {
  const double v = StrToFloatPunkt(text());
  // A positive value is divided by 3.6, so "36" gives 10; zero and negative values pass unchanged.
  return v > 0 ? v / 3.6 : v;
}

std::uint32_t TLabeledEditQV::LeseAlsD3DColor() const { return std::uint32_t(HexZuInt(text())); }

void TLabeledEditQV::SetzeAlsInteger(std::int32_t i) { setText(QString::number(i)); }
void TLabeledEditQV::SetzeAlsInteger64(std::int64_t i) { setText(QString::number(i)); }

void TLabeledEditQV::SetzeAlsGrad(double Radiant) {
  // Radians are shown as degrees with 4 decimals and 10 significant digits, so pi shows as
  // "180.0000".
  setText(ZahlAnzeigen(Radiant / std::numbers::pi * 180.0, 4, 10));
}

void TLabeledEditQV::SetzeAlsFloat(double f) { setText(ZahlAnzeigen(f / double(FFaktor), 4, 10)); }
void TLabeledEditQV::SetzeAlsFloat(double f, int Ziffern) { setText(ZahlAnzeigen(f / double(FFaktor), Ziffern)); }

void TLabeledEditQV::SetzeAlsGeschw(double MeterProSekunde) {
  setText(GeschwindigkeitAlsText(float(MeterProSekunde), true));
}

// Written as uppercase hex without leading zeros: 0xFF00 shows as "FF00".
void TLabeledEditQV::SetzeAlsD3DColor(std::uint32_t Farbe) { setText(QString::number(Farbe, 16).toUpper()); }

void TLabeledEditQV::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    if (FEditLabel) FEditLabel->setEnabled(isEnabled());
    AktivfarbeSetzen(*this);
  }
}

bool TLabeledEditQV::event(QEvent* event) {
  // The base runs first, so parent, geometry and visibility are already current when the caption
  // follows them.
  const bool ergebnis = QLineEdit::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
      if (FEditLabel && FEditLabel->parentWidget() != parentWidget()) {
        // Visibility is taken before setParent, which hides the caption, and is restored
        // afterwards; without a parent the caption stays hidden.
        const bool sichtbar = !isHidden();
        FEditLabel->setParent(parentWidget());
        FEditLabel->setVisible(sichtbar && parentWidget());
      }
      BeschriftungPlatzieren();
      break;
    case QEvent::Move:
    case QEvent::Resize:
      BeschriftungPlatzieren();
      break;
    // ShowToParent and HideToParent mirror only an explicit show or hide of the edit, not a hidden
    // ancestor.
    case QEvent::ShowToParent:
      if (FEditLabel) FEditLabel->show();
      BeschriftungPlatzieren();
      break;
    case QEvent::HideToParent:
      if (FEditLabel) FEditLabel->hide();
      break;
    default:
      break;
  }
  return ergebnis;
}

void TLabeledEditQV::BeschriftungPlatzieren() {
  if (!FEditLabel) return;
  // As wide as the edit at least, so a caption translated later into a longer text still shows.
  const QSize groesse = FEditLabel->sizeHint();
  // Uses parent coordinates, with the bottom edge kBeschriftungAbstand above the edit: an edit at
  // y 40 with a caption 16 high puts the caption at y 21.
  FEditLabel->setGeometry(x(), y() - groesse.height() - kBeschriftungAbstand, std::max(groesse.width(), width()),
                          groesse.height());
}

}  // namespace kiro
