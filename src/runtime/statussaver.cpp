#include "runtime/statussaver.h"

#include <algorithm>
#include <utility>

#include "logic/diag/logwriter.h"
#include "logic/language/langtext.h"
#include "runtime/threadhandoff.h"

namespace zampo {

namespace {

// After a kill only the alarms accepted since the last save are raised again: at
// most this long plus two saves ago.
constexpr int kSaveSpacingMs = 50;
// A status of more elements than this is written a slice of as many per event.
constexpr std::size_t kSliceElements = 2000;

bool hasMoreChildrenThan(pugi::xml_node root, std::size_t count) {
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling())
        if (count-- == 0) return true;
    return false;
}

}  // namespace

StatusSaver::StatusSaver(AlarmStatusFile& statusFile, const StatusSaverDeps& deps) : statusFile_(statusFile), d_(deps) {
    saveTimer_.setSingleShot(true);
    QObject::connect(&saveTimer_, &QTimer::timeout, [this] { persistStatus(); });
    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    QObject::connect(&sliceTimer_, &QTimer::timeout, [this] { writeSlice(); });
}

StatusSaver::~StatusSaver() {
    if (saveThread_.joinable()) saveThread_.join();
}

void StatusSaver::persistStatus(std::string madeText) {
    saveTimer_.stop();
    if (saveRunning_ || slices_.active()) {
        saveAgain_ = true;  // the copy changed while the last text was being written
        return;
    }
    // A large status is written a slice per event, so that no one event holds the
    // loop for all of it; the loop leaves the document alone until the text is done.
    XmlDocument& status = held(d_.alarmStatus);
    if (madeText.empty() && statusFile_.unsaved() && hasMoreChildrenThan(status.root(), kSliceElements) &&
        slices_.start(status, std::exchange(spareText_, std::string()))) {
        sliceTimer_.start();
        return;
    }
    startWrite(std::move(madeText));
}

void StatusSaver::writeSlice() {
    try {
        if (!slices_.writeNext(kSliceElements)) {
            sliceTimer_.start();
            return;
        }
        startWrite(slices_.take());
    } catch (...) {
        // The walk waits for a text in slices: one that cannot be finished must not
        // keep it waiting. The status stays unsaved, and the next save tries again.
        slices_.cancel();
        throw;
    }
}

void StatusSaver::startWrite(std::string madeText) {
    std::optional<AlarmStatusFile::Snapshot> snapshot = statusFile_.takeSnapshot(
        held(d_.alarmStatus), d_.paths.poDataDir(), std::move(madeText), std::exchange(spareText_, std::string()));
    if (!snapshot) return;
    if (saveThread_.joinable()) saveThread_.join();
    saveRunning_ = true;
    saveTook_.start();
    // The write and its fsync go on beside the loop; the walk does not wait for the disk.
    saveThread_ =
        std::thread([this, snapshot = std::move(*snapshot), trace = std::exchange(traceNextSave_, false)]() mutable {
            written_ = writer_ ? writer_(snapshot) : AlarmStatusFile::write(snapshot);
            if (trace) d_.fetch.traceSavedAlarmStatus(snapshot.text);
            writtenText_ = std::move(snapshot.text);
            invokeInThreadOf(&saveTimer_, [this] { collectSave(); });
        });
}

void StatusSaver::collectSave() {
    if (!saveRunning_) return;  // already collected by flushStatus
    if (saveThread_.joinable()) saveThread_.join();
    saveRunning_ = false;
    spareText_ = std::move(writtenText_);
    // The next save waits at least as long as this one took: a large file leaves
    // the walk half of the time or more.
    lastSaveMs_ = saveTook_.elapsed();
    sinceSave_.start();
    showSaveResult(statusFile_.finishSave(written_));
    if (saveAgain_) {
        saveAgain_ = false;
        saveSoon();
    }
}

void StatusSaver::flushStatus() {
    saveAgain_ = false;  // what is left is written below, not in another thread
    slices_.cancel();
    sliceTimer_.stop();
    collectSave();
    saveTimer_.stop();
    showSaveResult(statusFile_.save(held(d_.alarmStatus), d_.paths.poDataDir()));
}

void StatusSaver::showSaveResult(AlarmStatusFile::SaveResult result) {
    switch (result) {
        case AlarmStatusFile::SaveResult::StartedFailing:
            d_.window.setStatusText(langText(TextId::StatusWriteError));
            break;
        case AlarmStatusFile::SaveResult::WrittenAgain:
            d_.window.setStatusText(d_.state.fileFaultText().empty() ? langText(TextId::ApplicationRunning)
                                                                     : d_.state.fileFaultText());
            break;
        default:
            break;
    }
}

void StatusSaver::saveSoon() {
    if (!statusFile_.unsaved() || saveTimer_.isActive()) return;
    if (saveRunning_) {
        saveAgain_ = true;
        return;
    }
    const qint64 spacing = std::max<qint64>(kSaveSpacingMs, lastSaveMs_);
    const qint64 since = sinceSave_.isValid() ? sinceSave_.elapsed() : spacing;
    if (since >= spacing)
        persistStatus();
    else
        saveTimer_.start(static_cast<int>(spacing - since));
}

}  // namespace zampo
