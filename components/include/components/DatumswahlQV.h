#pragma once
// A date field with a calendar, in place of the maker's date picker. What a person types is the
// date stored: the field reads its whole text (dd.mm.yyyy, one-digit day or month, two-digit
// year, or the digits alone), and a text that is no date is refused visibly: the field says
// so and keeps its last date, which dateTime() goes on returning.
//
// Qt's own date edit moves to the next section by itself and then again on the typed separator,
// and it quietly makes 29.02.2023 the 28th; this field never turns a typed date into another.
// The calendar opens by F4, Alt+Down or Space as well as by its button; there the arrow keys
// move, Return chooses the day and Escape closes it.
#include <QDate>
#include <QDateTime>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QObject>
#include <QResizeEvent>
#include <QSize>
#include <QString>
#include <QTime>
#include <QWidget>

#include <optional>

class QCalendarWidget;
class QToolButton;

namespace kiro {

// The date a whole text means: groups of digits parted by ".", "/" or "-" (day, month, year),
// or 8 or 6 digits alone; a two-digit year lies in 1930 to 2029, as Windows reads it. Blanks
// inside a group are ignored. nullopt for anything that is no existing date.
std::optional<QDate> DatumAusText(const QString& Text);

class TDatumswahlQV : public QLineEdit {
  Q_OBJECT

 public:
  explicit TDatumswahlQV(QWidget* parent = nullptr);

  // The date held: the last one set or typed whole, with the time of day that was set (a typed
  // date keeps it).
  QDateTime dateTime() const { return QDateTime(FDatum, FZeit); }
  QDate date() const { return FDatum; }
  void setDateTime(const QDateTime& Wert);
  void setMinimumDate(const QDate& Datum) { FMinimum = Datum; }

  // True while the text is the held date; false while it is no date (or one before the minimum).
  bool Gueltig() const { return FGueltig; }

  // The calendar, while it is open (for tests and screen readers); nullptr otherwise.
  QCalendarWidget* Kalender() const;
  void KalenderOeffnen();

  QSize minimumSizeHint() const override;

  // What the field says while its text is no date (in the window's language).
  void HinweisSetzen(const QString& Text);
  QString Hinweis() const { return FHinweis; }

 signals:
  // The text changed and with it, maybe, whether it is a date.
  void GueltigkeitGeaendert();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* Objekt, QEvent* Ereignis) override;

 private:
  void TextPruefen();
  void Zeigen(const QDate& Datum);
  void Laufzeigen();
  void KalenderSchliessen();

  QDate FDatum;
  // The date last set, chosen or left as a whole date: the one kept while the text is no date,
  // so a date passed on the way while typing is never stored.
  QDate FGesetzt;
  QTime FZeit = QTime(0, 0);
  QDate FMinimum = QDate(100, 1, 1);
  bool FGueltig = true;
  // The characters typed one after the other since the last other key, click or arrival: when
  // they are a whole date, that is the date meant, wherever the cursor stood.
  QString FLauf;
  bool FLaufGanz = false;  // the run began over the whole text selected
  QString FHinweis = QStringLiteral("Kein gültiges Datum (TT.MM.JJJJ)");
  QToolButton* FKnopf;
  QWidget* FAufklapp = nullptr;
  QCalendarWidget* FKalender = nullptr;
};

}  // namespace kiro
