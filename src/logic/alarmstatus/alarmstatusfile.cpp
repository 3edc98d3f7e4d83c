/*
 * Keeps the alarm status file on disk in step with the in-memory copy. A save is three steps that
 * must run in order: takeSnapshot, then write, which may run on another thread, then finishSave on
 * the owning side. The flags unsaved_, failing_ and known_ and the stamp last_ are shared by every
 * step. The stamp comes from stat, so a file written by anyone but this object differs from last_
 * and checkOutsideChange can tell. A change from outside is taken over when the file reads, or
 * moved aside when it does not.
 */
#include "logic/alarmstatus/alarmstatusfile.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "logic/alarmstatus/alarmstatus.h"
#include "logic/core/atomicfile.h"
#include "logic/diag/logwriter.h"
#include "logic/language/langtext.h"

namespace zampo {

// The aside name is the path plus ".damaged-" and now, formatted by formatStatusTime. So a second
// damaged file at another time gets a name of its own.
std::string moveDamagedStatusAside(const std::string& poDataDir, TimeMs now, const std::string& reason,
                                   const std::string& afterwards, bool* moved) {
    const std::string path = dataFilePath(poDataDir, kAlarmStatusFile);
    const std::string aside = path + ".damaged-" + formatStatusTime(now);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    // Set only when a pointer was given. It is false when the rename failed, for example because
    // the file was already gone.
    if (moved) *moved = !ec;
    if (ec)
        return std::string(kAlarmStatusFile.fileName) + " is damaged (" + reason +
               ") and could not be moved aside: " + ec.message();
    return std::string(kAlarmStatusFile.fileName) + " was damaged (" + reason + "); moved to " +
           std::filesystem::path(aside).filename().string() + ", " + afterwards;
}

// Device, inode, size and modification time in nanoseconds. A file replaced by rename gets a new
// inode even when its size and time match. When stat fails, all fields stay zero with exists
// false, so two stamps of a missing file compare equal.
AlarmStatusFile::Stamp AlarmStatusFile::stampOf(const std::string& path) {
    struct stat st {};
    Stamp s;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    // For example, 12 s and 500 ns give 12000000500.
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

void AlarmStatusFile::noteFileAsIs(const std::string& poDataDir) {
    last_ = stampOf(dataFilePath(poDataDir, kAlarmStatusFile));
    known_ = true;
}

AlarmStatusFile::SaveResult AlarmStatusFile::save(const XmlDocument& doc, const std::string& poDataDir) {
    std::optional<Snapshot> snapshot = takeSnapshot(doc, poDataDir);
    // Nothing unsaved counts as Saved without touching the disk.
    if (!snapshot) return SaveResult::Saved;
    return finishSave(write(*snapshot));
}

std::optional<AlarmStatusFile::Snapshot> AlarmStatusFile::takeSnapshot(const XmlDocument& doc,
                                                                       const std::string& poDataDir, std::string made,
                                                                       std::string buffer) {
    // Cleared when the text is taken, not after the write. A markChanged while the write runs on
    // another thread is then kept for the next save, and finishSave sets the flag again when the
    // write fails.
    if (!unsaved_) return std::nullopt;
    unsaved_ = false;  // changes from here on need a save of their own
    Snapshot s;
    s.path = dataFilePath(poDataDir, kAlarmStatusFile);
    s.hasContent = doc.hasContent();
    // Without made, the document is serialised into buffer. With made, that text is used
    // unchanged. A document without content gives no text at all.
    if (s.hasContent && made.empty()) {
        doc.toText(buffer);
        s.text = std::move(buffer);
    } else if (s.hasContent) {
        s.text = std::move(made);
    }
    return s;
}

AlarmStatusFile::Written AlarmStatusFile::write(const Snapshot& snapshot) {
    Written w;
    // An empty copy is never written, so it cannot replace a file that has alarms in it.
    if (!snapshot.hasContent)
        w.error = "the alarm status holds no content";
    else
        w.ok = writeFileAtomically(snapshot.path, snapshot.text, &w.error);
    // Stamped right after the write, so the object's own write is not mistaken for an outside
    // change.
    if (w.ok) w.stamp = stampOf(snapshot.path);
    return w;
}

AlarmStatusFile::SaveResult AlarmStatusFile::finishSave(const Written& written) {
    if (!written.ok) {
        unsaved_ = true;
        // Only the first failure of a stretch is logged. Later failures return StillFailing
        // quietly until a write succeeds.
        if (failing_) return SaveResult::StillFailing;
        failing_ = true;
        writeLog(langText(TextId::StatusWriteError), kLogPoList);
        writeLog(std::string(kAlarmStatusFile.fileName) + " not saved: " + written.error +
                     "; forwarding goes on from memory and the file is written again as soon as it can be",
                 kLogFileOnly);
        return SaveResult::StartedFailing;
    }
    last_ = written.stamp;
    known_ = true;
    if (!failing_) return SaveResult::Saved;
    failing_ = false;
    writeLog(std::string(kAlarmStatusFile.fileName) + " written again", kLogPoList);
    return SaveResult::WrittenAgain;
}

AlarmStatusFile::Outside AlarmStatusFile::checkOutsideChange(DocumentSlot& slot, const std::string& poDataDir,
                                                             TimeMs now) {
    const std::string path = dataFilePath(poDataDir, kAlarmStatusFile);
    const Stamp current = stampOf(path);
    // The first check, with nothing known yet, only records the file and reports Unchanged.
    if (!known_ || current == last_) {
        if (!known_) noteFileAsIs(poDataDir);
        return Outside::Unchanged;
    }
    if (!current.exists) {  // removed: written anew from the copy
        last_ = current;
        unsaved_ = true;
        return Outside::Unchanged;
    }
    auto fromFile = std::make_unique<XmlDocument>();
    std::string error;
    // A readable file replaces the copy in slot. The copy and the file now agree, so nothing is
    // unsaved.
    if (fromFile->loadFile(path, &error)) {
        slot = std::move(fromFile);
        last_ = current;
        unsaved_ = false;
        writeLog(std::string(kAlarmStatusFile.fileName) + " was changed by someone else; taken over", kLogFileOnly);
        return Outside::TakenOver;
    }
    // The copy still holds everything: nothing is raised again, and it is written anew.
    writeLog(moveDamagedStatusAside(poDataDir, now, error, "written anew from the gateway's own copy"), kLogPoList);
    // Stamped after the move. When the move worked, the path is missing and the next check sees an
    // equal missing-file stamp. When it failed, the stamp is that of the damaged file, so the same
    // file is not read again on every check.
    last_ = stampOf(path);
    unsaved_ = true;
    return Outside::MovedAside;
}

}  // namespace zampo
