#pragma once

#include <QIdentityProxyModel>
#include <QStringList>

// A grid's column titles, where they are not its model's (a table model titles its columns with the
// field names).
class TTitleProxy : public QIdentityProxyModel {
public:
  TTitleProxy(QStringList titles, QObject *parent) : QIdentityProxyModel(parent), FTitles(std::move(titles))
  {
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override
  {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FTitles.size())
      return FTitles[section];
    return QIdentityProxyModel::headerData(section, orientation, role);
  }

private:
  QStringList FTitles;
};
