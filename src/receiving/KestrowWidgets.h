#pragma once

#include <QColor>
#include <QStringList>

class QTableView;
class QWidget;
class TDataSetModel;
class TTitleProxy;

// What the yard-receiving screen's parts draw alike.
namespace KestrowWidgets {

// A read-only grid over the fields of a data set, one row chosen at a time, its rows and header
// touch-sized; `titles` names the columns and becomes the grid's.
QTableView *NewGrid(QWidget *parent, const char *name, TDataSetModel *model, const QStringList &fields,
                    TTitleProxy *titles);

// The widget's background in one colour.
void Fill(QWidget *widget, const QColor &colour);

} // namespace KestrowWidgets
