// Ten, then 25 photos of 4,032 x 3,024 pixels taken with the camera of the yard-receiving screen (which
// hands them over at 2,048 pixels on the longer side) and sent to qvx-server on a loopback port: from the
// Yes of "Send Information To Server?" to "Pictures were Sent Successfully!" (goals: 3 s or less for ten,
// 7.5 s or less for 25, on 8 cores), the longest time the window, and so the progress dialog, went without
// a paint meanwhile (goal: no more than 100 ms), and the client's peak resident memory during the send
// (goal for 25: under 400 MB; qvx-server runs in a process of its own).
//
// The program is made as the program makes it, the administrator logged in, the receiving screen
// opened with KestrowAction and a sales order scanned (the site-hazard option off, so the pictures go
// alone). The photos are camera-like: shapes and edges over gradients with a sensor's noise on every
// pixel, which PNG cannot squeeze as it squeezes flat fills.
//
//   bench_SendPictures [runs]

#include "BenchProgram.h"
#include "TestServer.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "common/Global.h"
#include "framework/ProgramHeap.h"
#include "framework/device/AppPaths.h"
#include "framework/device/Photos.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "framework/ui/FrameStand.h"
#include "receiving/Frames.Kestrow.h"
#include "receiving/ReceivingModule.h"
#include "session/SecurityClientdm.h"
#include "session/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr double StallGoalMs = 100;
constexpr double MemoryGoalMB = 400;
struct TRow {
  int Pictures;
  double GoalMs;
};
constexpr TRow Rows[] = {{10, 3000}, {25, 7500}};

// The process's peak resident memory in MB since the last ResetPeak (Linux).
double PeakResidentMB()
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return -1;
}
void ResetPeak()
{
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly))
    refs.write("5");
}

// A photo as a phone camera takes it: detail, and noise of a few levels on every channel.
QImage CameraLike(int index)
{
  QImage image(4032, 3024, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 4032, 3024);
  sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 120, 230));
  sky.setColorAt(1, QColor::fromHsv((index * 37 + 150) % 360, 200, 90));
  p.fillRect(image.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 40; ++i) {
    p.setBrush(QColor::fromHsv((index * 53 + i * 29) % 360, 180, 160 + i % 80));
    p.setPen(QPen(Qt::black, 6));
    const int x = (i * 997 + index * 211) % 3800, y = (i * 613 + index * 97) % 2800;
    if (i % 2)
      p.drawEllipse(x, y, 150 + i * 9, 120 + i * 7);
    else
      p.drawRect(x, y, 200 + i * 11, 90 + i * 5);
  }
  p.end();
  quint32 state = 2463534242u + quint32(index);
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      const auto noisy = [&](int value, int shift) {
        return std::clamp(value + int((state >> shift) & 15) - 8, 0, 255);
      };
      const QRgb c = row[x];
      row[x] = qRgb(noisy(qRed(c), 0), noisy(qGreen(c), 8), noisy(qBlue(c), 16));
    }
  }
  return image;
}

struct TRun {
  double Ms = 0;
  double StallMs = 0;
  double PeakMB = 0;
  bool Sent = false;
  QString Text;
};

} // namespace

int main(int argc, char **argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  ProgramHeap::Configure(); // as the program's main() does
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

  QTemporaryDir dataDir;
  AppPaths::SetDataDir(dataDir.path());
  TTestServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "qvx-server did not start: %s\n", qPrintable(server.ErrorString()));
    return 1;
  }
  auto modules = std::make_unique<TProgramModules>();
  auto form = std::make_unique<TfrmKestrowClient>();
  form->resize(420, 800);
  form->show();
  form->ConfigCancelActionExecute();
  Global::Database = QStringLiteral("CV_CORVETH");
  Global::IPAddress = server.Host();
  Global::PortNumber = server.Port();
  dmSecurityClient->EMSProvider->SetURLHost(server.Host());
  dmSecurityClient->EMSProvider->SetURLPort(server.Port());
  dmSecurityClient->BackendAuth->SetUserName(QStringLiteral("admin"));
  dmSecurityClient->BackendAuth->SetPassword(QStringLiteral("demo"));
  dmSecurityClient->BackendAuth->Login();
  if (!dmSecurityClient->BackendAuth->LoggedIn()) {
    std::fprintf(stderr, "the login failed\n");
    return 1;
  }
  Session().SetSiteHazardInfo(false);
  Session().SetUserLoginID(1);
  form->KestrowAction->trigger();
  auto *frame = static_cast<TKestrowFrame *>(form->FKestrowFrame->FrameWidget());

  auto *camera = new TMemoryCameraService;
  TCameraServices::Set(std::unique_ptr<TCameraService>(camera));

  // The window's paints while the send runs (nothing else of the program runs meanwhile).
  auto *ticker = new BenchProgram::TPaintTicker(form.get());
  ticker->setGeometry(0, 0, 4, 4);
  ticker->show();
  ticker->raise();

  bool allMet = true;
  for (const TRow &row : Rows) {
    const int Pictures = row.Pictures;
    server.DatabaseExec(QStringLiteral("DELETE FROM ATTACHMENTS"));
    std::vector<TRun> results;
    for (int run = 0; run < runs; ++run) {
      frame->ParseBarCode(QStringLiteral("S-1001"));
      // Made one at a time: the camera's full-size photos are not the client's to hold.
      for (int i = 0; i < Pictures; ++i) {
        camera->Photos = {CameraLike(i)};
        frame->btnCamera->click();
      }
      camera->Photos.clear();
      if (frame->PictureList().Count() != Pictures) {
        std::fprintf(stderr, "the camera handed over %d photos\n", frame->PictureList().Count());
        return 1;
      }
      const QSize taken = frame->PictureList().At(0).Picture().size();
      frame->btnSend->click();
      TWaitFrame *dialog = form->FWaitFrame->Frame();
      if (dialog->MessageText() != u"Send Information To Server?") {
        std::fprintf(stderr, "no send question: %s\n", qPrintable(dialog->MessageText()));
        return 1;
      }
      // The screen as the user sees it before answering: painted.
      for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
      ticker->Paints.clear();
      ResetPeak();
      ticker->Clock.start();
      dialog->btnYes->click(); // the whole send runs inside the answer
      const double end = ticker->Clock.nsecsElapsed() / 1e6;
      ticker->Clock.invalidate();
      TRun r;
      r.Ms = end;
      r.StallMs = ticker->LongestGap(end);
      r.PeakMB = PeakResidentMB();
      r.Text = dialog->MessageText();
      r.Sent = r.Text == u"Pictures were Sent Successfully!";
      results.push_back(r);
      std::printf("%d photos, run %d: %.0f ms, longest wait of the dialog %.0f ms, peak resident %.0f MB, "
                  "pictures of %d x %d%s%s\n",
                  Pictures, run + 1, r.Ms, r.StallMs, r.PeakMB, taken.width(), taken.height(),
                  r.Sent ? "" : "; answer: ", r.Sent ? "" : qPrintable(r.Text));
      // OK, then Yes to the discard question: the next run starts from an empty list.
      dialog->btnOK->click();
      if (form->FWaitFrame->Visible())
        dialog->btnYes->click();
    }

    const qlonglong stored = server
                                 .DatabaseValue(QStringLiteral(
                                     "SELECT SUM(LENGTH(BITMAP)) FROM ATTACHMENTS WHERE DOCUMENT_ID = 1001"))
                                 .toLongLong();
    std::vector<double> times, stalls, peaks;
    bool allSent = true;
    for (const TRun &r : results) {
      times.push_back(r.Ms);
      stalls.push_back(r.StallMs);
      peaks.push_back(r.PeakMB);
      allSent = allSent && r.Sent;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double worstStall = *std::max_element(stalls.begin(), stalls.end());
    const double worstPeak = *std::max_element(peaks.begin(), peaks.end());
    std::printf(
        "%d camera photos of 4032 x 3024 to qvx-server on loopback, %d runs on %u threads: median %.0f ms "
        "(min %.0f, max %.0f); PNG stored per run %.1f MB\n",
        Pictures, runs, std::thread::hardware_concurrency(), median, times.front(), times.back(),
        double(stored) / runs / 1e6);
    std::printf("  ratio of the median to the goal of %.0f ms: %.2f (%s)\n", row.GoalMs, median / row.GoalMs,
                median <= row.GoalMs ? "met" : "missed");
    std::printf("  longest wait of the progress dialog: %.0f ms, ratio to the goal of %.0f ms: %.2f (%s)\n",
                worstStall, StallGoalMs, worstStall / StallGoalMs,
                worstStall <= StallGoalMs ? "met" : "missed");
    std::printf("  peak resident memory of the client during the send: %.0f MB (goal under %.0f MB: %s)\n",
                worstPeak, MemoryGoalMB, worstPeak < MemoryGoalMB ? "met" : "missed");
    allMet = allMet && allSent;
  }
  frame = nullptr;
  TCameraServices::Set(nullptr);
  form.reset();
  modules.reset();
  AppPaths::SetDataDir(QString());
  return allMet ? 0 : 1;
}
