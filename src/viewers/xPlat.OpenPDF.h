#pragma once

#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

// A PDF file in a viewer window of its own, with a back button ("Voltar") that closes and frees it.
// Several can be open at once.
class TOpenPDF {
public:
  TOpenPDF() = delete;

  // Shows the file and returns at once with the new window. Throws Exception "Arquivo não existe."
  // when no file is there (a folder does not count; a link counts as what it names), and a clear
  // message when the file is not a PDF that can be read; no window is made then.
  static QWidget *Open(const QString &AFilename);

  // Where the windows open and how large: unset or 0 leaves the default.
  static inline std::optional<QPoint> FormPosition;
  static inline int FormHeight = 0;
  static inline int FormWidth = 0;

  static constexpr int DefaultWidth = 480;
  static constexpr int DefaultHeight = 640;
};

class TCloseParentFormHelper {
public:
  TCloseParentFormHelper() = delete;
  // Closes the window that holds Sender and frees it once the click is over.
  static void OnClickClose(QWidget *Sender);
};
