/*
 * Helpers the yard-receiving screen uses to build its widgets. NewGrid wires a data-set model
 * through a title proxy into a touch-sized, read-only, single-row-selection table. Fill paints a
 * widget's background one colour.
 */
#include "KestrowWidgets.h"

#include "framework/data/DataSetModel.h"
#include "framework/ui/Theme.h"
#include "framework/ui/TitleProxy.h"

#include <QHeaderView>
#include <QTableView>

namespace KestrowWidgets {

QTableView *NewGrid(QWidget *parent, const char *name, TDataSetModel *model, const QStringList &fields,
                    TTitleProxy *titles)
{
  model->SetFieldNames(fields);
  auto *grid = new QTableView(parent);
  grid->setObjectName(QLatin1String(name));
  // Parenting the proxy to the grid means deleting the grid deletes the proxy too.
  titles->setParent(grid);
  titles->setSourceModel(model);
  grid->setModel(titles);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(Theme::TouchSize);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setMinimumHeight(Theme::TouchSize);
  grid->horizontalHeader()->setStretchLastSection(true);
  Theme::SetFontPixels(grid, Theme::TextPixels);
  return grid;
}

void Fill(QWidget *widget, const QColor &colour)
{
  // Without auto-fill the Window colour set below is not painted behind the widget.
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

} // namespace KestrowWidgets
