#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class TEmsFireDacClient;
class TMemTable;
class TAggregate;

// The door shop's data: the scheduled door orders of one production resource, the order statuses,
// the configurator lines of the current order (regular and additional), the resources and a
// shipping-tag table, each with its server client on the security module's provider and session.
// The lines follow the current door order by SO_ID. Edits stay in the local cache: nothing posts
// them, and the next load replaces them. Loads raise their failures to the caller. Main thread only.
class TdmDoorShopClient : public QObject {
  Q_OBJECT

public:
  explicit TdmDoorShopClient(QObject *parent = nullptr);
  ~TdmDoorShopClient() override;

  TMemTable *const FDMTDoorShop; // index SCHEDULE_DATE;SO_NO; the screen sets its filter
  TMemTable *const FDMTStatuses;
  TMemTable *const FDMTConfigurator; // the current order's regular lines (Additional=0)
  TMemTable *const FDMTAdditional;   // the current order's additional lines (Additional=1)
  TMemTable *const FDMTResources;
  TMemTable *const FDMTShippingTags;
  TEmsFireDacClient *const EMSFDClientDoorShop;
  TEmsFireDacClient *const EMSFDClientStatuses;
  TEmsFireDacClient *const EMSFDClientConfigurator;
  TEmsFireDacClient *const EMSFDClientAdditional;
  TEmsFireDacClient *const EMSFDClientResources;
  TEmsFireDacClient *const EMSFDShippingTags;

  // Number of doors over the lines each table shows.
  TAggregate *ConfiguratorTotalDoors() const;
  TAggregate *AdditionalTotalDoors() const;

  // Loads: the table's server query name and the client's resource are set, `Database` (and for
  // the door orders `ResourceID`, in decimal) added, and the answer replaces the table's rows.
  void LoadStatuses();
  void LoadResources();
  void LoadDoorShop(qint32 resourceID);
  void LoadConfigurator();
  void LoadAdditional();
  // Undoes the cached changes of the current order's regular lines (a pending edit included); the
  // lines of other orders keep theirs.
  void CancelOrderChanges();
  // Makes the resource with that RESOURCE_ID current; false (current row unchanged) when none has it.
  bool LocateResource(qint32 resourceID);

  // The door orders shown: those scheduled on `date` (the date part of SCHEDULE_DATE), or every
  // order of the load when allActive.
  void SetScheduleFilter(bool allActive, const QDate &date);

  // "Class; " then "French Door: " for a French door, else the drilling "height@back set; " unless
  // the door is bought in.
  static QString Specifications(const QString &classDesc, bool frenchDoor, bool buyin,
                                const QString &drillHeight, const QString &drillBackSet);
  void FDMTConfiguratorCalcFields(TMemTable *DataSet);
  // Marks each comment whose text differs from the value the server sent (a NULL sent value
  // differs from every text).
  void FDMTConfiguratorBeforePost(TMemTable *DataSet);
  // A comment of a regular line given a text that differs from the one the server sent raises the
  // session's comment-change flag.

private:
  void Load(TMemTable *table, TEmsFireDacClient *client, const QString &queryName, const QString &resource);
  void CommentFieldChange();

  TAggregate *FConfiguratorTotalDoors = nullptr;
  TAggregate *FAdditionalTotalDoors = nullptr;
  bool FInstanceOwner = false;
};

extern TdmDoorShopClient *dmDoorShopClient;
