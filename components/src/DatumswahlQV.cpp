#include "components/DatumswahlQV.h"

#include "components/Kontextmenue.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QKeySequence>
#include <QPalette>
#include <QPoint>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QMargins>
#include <QSize>
#include <QToolButton>
#include <QVBoxLayout>

#include <QList>
#include <QColor>

#include <algorithm>
#include <utility>

namespace kiro {

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

bool IstTrenner(QChar c) { return c == u'.' || c == u'/' || c == u'-'; }

// A year of two digits, as Windows reads it by default.
int VierstelligesJahr(int Jahr) { return Jahr < 30 ? 2000 + Jahr : 1900 + Jahr; }

}  // namespace

std::optional<QDate> DatumAusText(const QString& Text) {
  // Groups of digits; blanks (the field's placeholder and spaces) only pad a group.
  QList<QString> gruppen(1);
  for (const QChar c : Text) {
    if (c == u'_' || c == u' ') continue;
    if (IstTrenner(c)) {
      gruppen.append(QString());
    } else if (c.digitValue() >= 0) {
      gruppen.last() += QChar(u'0' + c.digitValue());
    } else {
      return std::nullopt;
    }
  }
  if (gruppen.size() == 1) {
    const QString z = gruppen[0];
    if (z.size() != 8 && z.size() != 6) return std::nullopt;
    gruppen = {z.left(2), z.mid(2, 2), z.mid(4)};
  }
  if (gruppen.size() != 3) return std::nullopt;
  const QString &tag = gruppen[0], &monat = gruppen[1], &jahr = gruppen[2];
  if (tag.isEmpty() || tag.size() > 2 || monat.isEmpty() || monat.size() > 2 || (jahr.size() != 2 && jahr.size() != 4))
    return std::nullopt;
  const int j = jahr.size() == 2 ? VierstelligesJahr(jahr.toInt()) : jahr.toInt();
  const QDate d(j, monat.toInt(), tag.toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

TDatumswahlQV::TDatumswahlQV(QWidget* parent) : QLineEdit(parent) {
  // The mask keeps the separators in place; a typed separator moves on to the next group.
  setInputMask(QStringLiteral("99.99.9999;_"));
  FKnopf = new QToolButton(this);
  FKnopf->setArrowType(Qt::DownArrow);
  FKnopf->setFocusPolicy(Qt::NoFocus);
  FKnopf->setCursor(Qt::ArrowCursor);
  connect(FKnopf, &QToolButton::clicked, this, [this] { KalenderOeffnen(); });
  connect(this, &QLineEdit::textChanged, this, [this] { TextPruefen(); });
  UmschaltF10Anbinden(this);
  Zeigen(QDate(1899, 12, 30));
}

QSize TDatumswahlQV::minimumSizeHint() const {
  // The whole date shows at any font: a row may not squeeze the field below it.
  QSize s = QLineEdit::minimumSizeHint();
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QMargins m = textMargins();
  const int text = fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + fontMetrics().averageCharWidth() +
                   m.left() + m.right() + 4;
  s.setWidth(std::max(s.width(), style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, s.height()), this).width()));
  return s;
}

void TDatumswahlQV::setDateTime(const QDateTime& Wert) {
  FLauf.clear();
  FZeit = Wert.time().isValid() ? Wert.time() : QTime(0, 0);
  Zeigen(Wert.date());
}

void TDatumswahlQV::Zeigen(const QDate& Datum) {
  FDatum = FGesetzt = Datum;
  setText(Datum.isValid() ? Datum.toString(kFormat) : QString());
  TextPruefen();
}

void TDatumswahlQV::TextPruefen() {
  const auto d = DatumAusText(text());
  const bool gueltig = d && *d >= FMinimum;
  FDatum = gueltig ? *d : FGesetzt;
  FGueltig = gueltig;
  // The field itself says that it holds no date: red text, and the words in its tip and its
  // description, which a screen reader gives.
  QPalette p = palette();
  p.setColor(QPalette::Active, QPalette::Text, gueltig ? QApplication::palette().color(QPalette::Active, QPalette::Text)
                                                       : QColor(200, 0, 0));
  p.setColor(QPalette::Inactive, QPalette::Text,
             gueltig ? QApplication::palette().color(QPalette::Inactive, QPalette::Text) : QColor(200, 0, 0));
  setPalette(p);
  const QString hinweis = gueltig ? QString() : FHinweis;
  setToolTip(hinweis);
  if (accessibleDescription() != hinweis) setAccessibleDescription(hinweis);
  emit GueltigkeitGeaendert();
}

void TDatumswahlQV::HinweisSetzen(const QString& Text) {
  FHinweis = Text;
  TextPruefen();
}

QCalendarWidget* TDatumswahlQV::Kalender() const {
  return FAufklapp && FAufklapp->isVisible() ? FKalender : nullptr;
}

void TDatumswahlQV::KalenderOeffnen() {
  if (!isEnabled() || isReadOnly()) return;
  if (!FAufklapp) {
    FAufklapp = new QWidget(this, Qt::Popup);
    auto* l = new QVBoxLayout(FAufklapp);
    l->setContentsMargins(0, 0, 0, 0);
    FKalender = new QCalendarWidget(FAufklapp);
    FKalender->setObjectName(QStringLiteral("Kalender"));
    FKalender->setAccessibleName(accessibleName());
    l->addWidget(FKalender);
    FAufklapp->installEventFilter(this);
    // Return (activated) and a click choose the day; a Return never reaches the dialog.
    connect(FKalender, &QCalendarWidget::activated, this, [this](QDate d) {
      Zeigen(d);
      KalenderSchliessen();
    });
    connect(FKalender, &QCalendarWidget::clicked, this, [this](QDate d) {
      Zeigen(d);
      KalenderSchliessen();
    });
  }
  FKalender->setMinimumDate(FMinimum);
  FKalender->setSelectedDate(FGueltig ? FDatum : QDate::currentDate());
  FAufklapp->adjustSize();
  FAufklapp->move(mapToGlobal(QPoint(0, height())));
  FAufklapp->show();
  FKalender->setFocus(Qt::PopupFocusReason);
}

void TDatumswahlQV::KalenderSchliessen() {
  FLauf.clear();
  if (FAufklapp) FAufklapp->hide();
  setFocus(Qt::PopupFocusReason);
}

bool TDatumswahlQV::eventFilter(QObject* Objekt, QEvent* Ereignis) {
  if (Objekt == FAufklapp && Ereignis->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Ereignis)->key() == Qt::Key_Escape) {
    KalenderSchliessen();
    return true;
  }
  return QLineEdit::eventFilter(Objekt, Ereignis);
}

void TDatumswahlQV::keyPressEvent(QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const bool aufklappen = (mods == Qt::NoModifier && (e->key() == Qt::Key_F4 || e->key() == Qt::Key_Space)) ||
                          (mods == Qt::AltModifier && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up));
  if (aufklappen) {
    KalenderOeffnen();
    e->accept();
    return;
  }
  if (e->matches(QKeySequence::Paste)) {
    // A pasted text is a whole date, wherever the cursor stands.
    FLauf = QApplication::clipboard()->text().trimmed();
    Laufzeigen();
    FLauf.clear();
    e->accept();
    return;
  }
  const QString t = e->text();
  const bool tippen = !t.isEmpty() && t[0].isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!tippen) {
    // Another key (a cursor key, Backspace) ends the run; Shift, Ctrl and the like alone do not.
    if (!t.isEmpty() || (e->key() < Qt::Key_Shift || e->key() > Qt::Key_ScrollLock)) FLauf.clear();
    QLineEdit::keyPressEvent(e);
    return;
  }
  if (FLauf.isEmpty()) FLaufGanz = hasSelectedText() && selectedText().size() == text().size();
  FLauf += t;
  // A run typed over the whole text, or one that has a separator or more digits than a group
  // holds, is a whole date: it replaces the text instead of overwriting from the cursor on.
  bool ganz = FLaufGanz || FLauf.size() > 4;
  for (const QChar c : std::as_const(FLauf)) ganz = ganz || IstTrenner(c);
  if (!ganz) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  Laufzeigen();
  e->accept();
}

void TDatumswahlQV::Laufzeigen() {
  if (const auto d = DatumAusText(FLauf)) {
    setText(d->toString(kFormat));
    return;
  }
  // Not (yet) a date: the run as typed, in the field's form, which then reads as no date.
  QString lauf;
  for (const QChar c : std::as_const(FLauf)) lauf += IstTrenner(c) ? QChar(u'.') : c;
  setText(QString());
  setCursorPosition(0);
  insert(lauf);
}

void TDatumswahlQV::focusInEvent(QFocusEvent* e) {
  FLauf.clear();
  QLineEdit::focusInEvent(e);
  // Arriving by Tab selects the whole date, so what is typed replaces it (the mask alone would
  // only put the cursor at the start).
  if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason || e->reason() == Qt::ShortcutFocusReason)
    selectAll();
}

void TDatumswahlQV::focusOutEvent(QFocusEvent* e) {
  FLauf.clear();
  QLineEdit::focusOutEvent(e);
  // A date typed short is shown in full once the field is left; a text that is no date stays
  // as typed, so the user sees what was refused.
  if (FGueltig && e->reason() != Qt::PopupFocusReason) Zeigen(FDatum);
}

void TDatumswahlQV::mousePressEvent(QMouseEvent* e) {
  FLauf.clear();
  QLineEdit::mousePressEvent(e);
}

void TDatumswahlQV::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  const int kante = height() - 4;
  FKnopf->setGeometry(width() - kante - 2, 2, kante, kante);
  setTextMargins(0, 0, kante + 2, 0);
}

}  // namespace kiro
