/*
 * Two fake frames that implement IPunchList and IReceivingFrame for tests. Each appends a text
 * line to its public Calls list for every interface call it gets, so a test can compare the exact
 * sequence of calls. The receiving fake answers from public fields (SendError, Failed, Confirmed)
 * that a test sets beforehand. The punch-list fake holds a real child list widget, so code that
 * asks for ListView1() gets a widget that is laid out inside the frame.
 */
#pragma once

#include "receiving/ReceivingModule.h"
#include "timeclock/TimeClockModule.h"

#include <QListWidget>
#include <QStringList>
#include <QVBoxLayout>

// Stand-ins for the frames the dispatcher and the focus rules reach; each records what it was asked.
class TFakePunchList : public QWidget, public IPunchList {
public:
  explicit TFakePunchList(QWidget *parent = nullptr) : QWidget(parent)
  {
    // Owned by this frame through the parent pointer and returned by ListView1(); the object name
    // matches that accessor.
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("ListView1"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FList);
  }
  // One line per call, in call order; ResetPunchList adds the bare word "Reset".
  QStringList Calls;

  void SetUpdateTimeClockRec(bool value, const QVariant &target) override { Record("Update", value, target); }
  void SetDeleteTimeClockRec(bool value, const QVariant &target) override { Record("Delete", value, target); }
  void SetInsertTimeClockRec(bool value, const QVariant &target) override { Record("Insert", value, target); }
  void SetApproveTimeClockRecs(bool value, const QVariant &target) override
  {
    Record("Approve", value, target);
  }
  void SetRecalcTimeClock(bool value, const QVariant &target) override { Record("Recalc", value, target); }
  QWidget *ListView1() const override { return FList; }
  void ResetPunchList() override { Calls << QStringLiteral("Reset"); }

private:
  void Record(const char *what, bool value, const QVariant &target)
  {
    // For example, Record("Update", true, QVariant(42)) adds "Update true 42"; a null target
    // leaves the last part empty, as in "Delete false ".
    Calls << QStringLiteral("%1 %2 %3").arg(QLatin1String(what), value ? "true" : "false", target.toString());
  }
  QListWidget *FList = nullptr;
};

class TFakeReceivingFrame : public QWidget, public IReceivingFrame {
public:
  explicit TFakeReceivingFrame(QWidget *parent = nullptr) : QWidget(parent) {}
  QStringList Calls;
  // Returned as is by SendAttachments; stays empty unless a test sets it.
  QString SendError;
  // Only read, by InspectionFailed; SetInspectionStatus records its value but never changes this
  // field.
  bool Failed = false;
  // Read by SiteHazardConfirmed and written by SetSiteHazardConfirmed, so a later read sees what
  // was set.
  bool Confirmed = false;

  QString SendAttachments() override
  {
    Calls << QStringLiteral("SendAttachments");
    return SendError;
  }
  void btnScanResetClick() override { Calls << QStringLiteral("btnScanResetClick"); }
  void SetMobileLabels(bool state) override { Calls << QStringLiteral("SetMobileLabels %1").arg(state); }
  void DiscardAnswered(const QString &code) override { Calls << QStringLiteral("DiscardAnswered ") + code; }
  bool SiteHazardConfirmed() const override { return Confirmed; }
  void SetSiteHazardConfirmed(bool value) override
  {
    Confirmed = value;
    Calls << QStringLiteral("SiteHazardConfirmed %1").arg(value);
  }
  bool InspectionFailed() const override { return Failed; }
  void SetInspectionStatus(bool value) override { Calls << QStringLiteral("InspectionStatus %1").arg(value); }
  void StoreSeverity(int severity) override { Calls << QStringLiteral("StoreSeverity %1").arg(severity); }
  void ParseBarCode(const QString &code) override { Calls << QStringLiteral("ParseBarCode ") + code; }
  // Always empty, so code that walks the pictures finds none.
  QList<QImage> Pictures() const override { return {}; }
  void TakePhotoFromLibrary() override { Calls << QStringLiteral("TakePhotoFromLibrary"); }
  void DoDidFinishLibrary(const QImage &) override { Calls << QStringLiteral("DoDidFinishLibrary"); }
  void ShowInPreview(const QImage &) override { Calls << QStringLiteral("ShowInPreview"); }
};
