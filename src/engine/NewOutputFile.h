// A file the engine creates and fills in a folder of its own run, such as a
// CSV conversion's result. It is created exclusively (an existing file is
// never touched), written piece by piece as the text is made, and removed
// again unless finish() succeeds.
//
// Nothing is flushed to disk: the file is a working result in the run's
// private folder, not yet the user's data, and a crash loses only the run.
// Forcing a 150 MB result out to disk would cost the run more than
// converting it.
#pragma once

#include <QString>

#include <string_view>

namespace corvane {

class NewOutputFile {
public:
    explicit NewOutputFile(const QString &path);
    // The file `name` in the folder open as `directory`, which must stay open
    // while this lives: a folder removed meanwhile is never made again.
    NewOutputFile(int directory, const QString &name);
    ~NewOutputFile();
    NewOutputFile(const NewOutputFile &) = delete;
    NewOutputFile &operator=(const NewOutputFile &) = delete;

    bool isOpen() const { return _descriptor >= 0; }
    // Writes all of `bytes`; false (and errorNumber() set) when it cannot.
    bool write(std::string_view bytes);
    // Closes the file and keeps it; false when it could not be opened, a
    // write failed or closing reported an error (the file is then removed).
    bool finish();
    // Closes and removes the file (what the destructor does unless finished).
    void discard();
    int errorNumber() const { return _errorNumber; }

private:
    void create(const QString &name);

    int _directory;
    QString _name;
    int _descriptor = -1;
    int _errorNumber = 0;
};

}  // namespace corvane
