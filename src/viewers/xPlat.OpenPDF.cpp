/*
 * Opens a PDF in a window of its own, with a back bar over a multipage view fitted to the width,
 * and closes such windows from their back button. A unique_ptr holds the window until it is
 * complete, so a throw while loading destroys it together with the document it parents.
 */
#include "xPlat.OpenPDF.h"

#include "ImageViewer.h"
#include "codec/SysUtils.h"
#include "framework/ui/Theme.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString CRLF = QStringLiteral("\r\n");

} // namespace

QWidget *TOpenPDF::Open(const QString &AFilename)
{
  if (!QFileInfo(AFilename).isFile())
    throw Exception(QStringLiteral("Arquivo não existe.") + CRLF + AFilename);

  auto form = std::make_unique<QWidget>(nullptr, Qt::Window);
  form->setObjectName(QStringLiteral("OpenPDFForm"));
  form->setWindowTitle(QFileInfo(AFilename).fileName());
  // A width or height of 0 or less falls back to the default: FormWidth -1 gives 480.
  form->resize(FormWidth > 0 ? FormWidth : DefaultWidth, FormHeight > 0 ? FormHeight : DefaultHeight);
  if (FormPosition)
    form->move(*FormPosition);

  auto *document = new QPdfDocument(form.get());
  if (document->load(AFilename) != QPdfDocument::Error::None)
    throw Exception(QStringLiteral("Arquivo não é um PDF legível.") + CRLF + AFilename);

  auto *layout = new QVBoxLayout(form.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  QToolButton *back = nullptr;
  QWidget *toolBar = NewViewerToolBar(form.get(), QStringLiteral("ToolBar"), 8, back);
  back->setObjectName(QStringLiteral("btnVoltar"));
  Theme::MakeBackButton(back, QStringLiteral("Voltar"));
  // The button itself is the lambda's context, so the connection ends when the button is
  // destroyed.
  QObject::connect(back, &QToolButton::clicked, back, [back] { TCloseParentFormHelper::OnClickClose(back); });
  layout->addWidget(toolBar);

  auto *view = new QPdfView(form.get());
  view->setObjectName(QStringLiteral("PdfView"));
  view->setDocument(document);
  view->setPageMode(QPdfView::PageMode::MultiPage);
  view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  layout->addWidget(view, 1);

  QWidget *shown = form.release();
  shown->show();
  return shown;
}

void TCloseParentFormHelper::OnClickClose(QWidget *Sender)
{
  if (!Sender)
    return;
  QWidget *form = Sender->window();
  form->close();
  // The window is deleted later rather than at once because the click that led here is still being
  // handled by one of its children.
  form->deleteLater();
}
