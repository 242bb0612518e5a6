#pragma once

#include "framework/ui/FrameStand.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QTableView;
class QToolButton;
class TDataSetModel;
class TMemTableListener;
class TWebBrowserFrame;

// The inspections of the fixed asset that the receiving module looked up last (the capture module's
// FDMTInspections), and the report page of the chosen one in a web view over the list. ToolBar2's
// tag is the state: 0 the list shows, 1 a report shows (read it with Tag()).
class TInspectionFrame : public QWidget {
  Q_OBJECT
public:
  explicit TInspectionFrame(QWidget *parent = nullptr);
  ~TInspectionFrame() override;

  QWidget *ToolBar2 = nullptr;
  QToolButton *btnTabConfigurationPrev = nullptr; // "Cancel"
  QLabel *lbMessageConfig = nullptr;
  QToolButton *btnPrint = nullptr;
  QWidget *Layout1 = nullptr;
  QTableView *dbgInspections = nullptr;
  QAction *WebBrowserAction = nullptr;
  TFrameStand *FrameStand1 = nullptr;
  TFrameInfo<TWebBrowserFrame> *FWebBrowserFrame = nullptr;

  // Set by the owner before the frame is shown: what the back button does while no report shows.
  std::function<void()> OnClose() const { return FOnClose; }
  void SetOnClose(std::function<void()> value) { FOnClose = std::move(value); }
  // SO_SITE_HAZARD_HDR_ID of the current inspection; 0 until the list has had a current row.
  int SoSiteHazardHdrID() const { return FSoSiteHazardHdrID; }
  void SetSoSiteHazardHdrID(int value) { FSoSiteHazardHdrID = value; }

  static int Tag(const QWidget *widget);
  static void SetTag(QWidget *widget, int value);

  // The report page of an inspection on the application server at host and port; every value is
  // encoded. Invalid when the host cannot be part of an address.
  static QUrl ReportURL(const QString &host, int port, const QString &database, int soSiteHazardHdrID);

  void WebBrowserActionExecute();
  void btnTabConfigurationPrevClick();
  void bsFAInspectionsSubDataSourceDataChange();

private:
  void CloseReport();

  std::function<void()> FOnClose;
  int FSoSiteHazardHdrID = 0;
  std::unique_ptr<TDataSetModel> FInspectionsModel;
  std::unique_ptr<TMemTableListener> FInspectionsListener;
};
