#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QKeyEvent;
class QLabel;
class QWidget;

// A badge scan acts only where the user sees it: a line that a module takes as its scan (IsScan) is
// taken only by the module's scan control while nothing covers it. Typed anywhere else (another
// screen, a field, the drawer, a message box) it is refused in a line at the top of that window, and
// the field it went into gets back what it held before the scan. Other typing passes untouched.
//
// Installed on the application before the overlay dialog, whose own rules apply while it shows.
class TScanGuard : public QObject {
  Q_OBJECT
public:
  explicit TScanGuard(QObject *parent = nullptr);

  static inline const QString Refusal = QStringLiteral("Scan not taken: go back to the time clock first.");
  // Keys further apart than this are a person typing, not the scanner.
  static constexpr qint64 ScannerGapMs = 300;

  // The refusal line shown in that window; null when none shows.
  static QLabel *RefusalLine(const QWidget *window);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool KeyPressed(QWidget *widget, QKeyEvent *key);
  void StartLine(QWidget *target);
  void Refuse();
  void Replay();
  static bool TakesScans(const QWidget *widget);
  static bool IsScan(const QString &line);
  static bool OnTop(const QWidget *widget);

  QPointer<QWidget> FTarget; // the control the line is typed at
  QString FLine;
  QVariant FBefore; // the field's value before the line (a field that takes text)
  bool FHasBefore = false;
  QList<std::pair<int, QString>> FHeld; // keys kept from a control that takes no text
  QList<int> FEatRelease;
  QElapsedTimer FLastKey;
  QEvent *FSeen = nullptr; // a key press travels up the parents: looked at once
  QPointer<QWidget> FSeenBy;
  bool FReplaying = false;
};
