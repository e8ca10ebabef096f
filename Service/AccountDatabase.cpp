/*
 * Stores accounts and sign-in sessions through one SQLite connection shared by the calling
 * threads. A public call takes the lock, prepares a statement, binds its values, steps it and
 * finalizes it before unlocking. Password hashing is slow and has a mutex of its own, held apart
 * from the database lock so that other queries go on meanwhile. A sign-in runs from checkPassword
 * to createSession, whose token sessionAccount then accepts until it expires or endSession removes
 * it.
 */
#include "AccountDatabase.h"
#include "ServiceKeys.h"

#include <array>
#include <ctime>
#include <sodium.h>
#include <sqlite3.h>
#include <stdexcept>

namespace
{
    /** A prepared statement that finalizes itself. */
    class Statement
    {
    public:
        // Throws when the SQL cannot be prepared, for example when it names a missing column.
        Statement (sqlite3* db, const char* sql)
        {
            if (sqlite3_prepare_v2 (db, sql, -1, &stmt, nullptr) != SQLITE_OK)
                throw std::runtime_error (std::string ("SQL error: ") + sqlite3_errmsg (db));
        }
        // Callers declare their lock_guard before the Statement, so this runs while the connection
        // is still locked.
        ~Statement() { sqlite3_finalize (stmt); }

        // Placeholders count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so a temporary
        // such as tokenHash (token) may be gone before the statement runs.
        Statement& bind (int index, const std::string& text)
        {
            sqlite3_bind_text (stmt, index, text.data(), (int) text.size(), SQLITE_TRANSIENT);
            return *this;
        }
        Statement& bind (int index, std::int64_t value)
        {
            sqlite3_bind_int64 (stmt, index, value);
            return *this;
        }

        // True only when a row is ready to read; false covers both the end of the rows and an
        // error.
        bool step() { return sqlite3_step (stmt) == SQLITE_ROW; }
        // For statements run for their effect; false means an error.
        bool run()  { const int rc = sqlite3_step (stmt); return rc == SQLITE_DONE || rc == SQLITE_ROW; }

        std::string text (int column) const
        {
            const auto* p = sqlite3_column_text (stmt, column);
            // Columns count from 0 and NULL reads as an empty string. The text is fetched before
            // its byte count, the order SQLite asks for.
            return p == nullptr ? std::string() : std::string ((const char*) p, (std::size_t) sqlite3_column_bytes (stmt, column));
        }
        std::int64_t integer (int column) const { return sqlite3_column_int64 (stmt, column); }

    private:
        sqlite3_stmt* stmt = nullptr;
    };



    // Reads by position, so every SELECT passed here must begin with id, name, nickname, vip_kind,
    // vip_number, notice.
    AccountDatabase::Account readAccount (const Statement& s)
    {
        AccountDatabase::Account a;
        a.id = s.integer (0);
        a.name = s.text (1);
        a.nickname = s.text (2);
        a.vipKind = s.text (3);
        a.vipNumber = (int) s.integer (4);
        a.notice = s.text (5);
        return a;
    }

    // No salt or key: equal tokens must give equal hashes, as sessions are looked up by this
    // value. A fast hash is enough for 32 random bytes, unlike for a password.
    std::string tokenHash (const std::string& token)
    {
        std::array<unsigned char, crypto_generichash_BYTES> hash {};
        crypto_generichash (hash.data(), hash.size(), (const unsigned char*) token.data(), token.size(), nullptr, 0);
        return ServiceKeys::toHex (hash.data(), hash.size());
    }

    // The result is a zero-terminated string that holds its own salt and cost settings, so
    // verifying needs nothing else. None when libsodium cannot get the memory.
    std::optional<std::string> hashPassword (const std::string& password)
    {
        std::array<char, crypto_pwhash_STRBYTES> hash {};
        if (crypto_pwhash_str (hash.data(), password.data(), password.size(),
                               crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            return std::nullopt;
        return std::string (hash.data());
    }

    std::int64_t now() { return (std::int64_t) std::time (nullptr); }
}

AccountDatabase::AccountDatabase (const std::string& path)
{
    // NOMUTEX turns off SQLite's own locking of the connection, so the methods must hold lock
    // while they use it.
    if (sqlite3_open_v2 (path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    {
        // A failed open usually still leaves a handle that carries the message and has to be
        // closed. The destructor does not run when a constructor throws.
        const std::string reason = db != nullptr ? sqlite3_errmsg (db) : "out of memory";
        sqlite3_close (db);
        throw std::runtime_error ("cannot open " + path + ": " + reason);
    }
    // Waits up to two seconds when another connection holds the file, instead of failing at once.
    sqlite3_busy_timeout (db, 2000);
    execute ("PRAGMA journal_mode=WAL");
    // An existing table is left as it is, so a column added here would not appear in database
    // files made earlier.
    execute ("CREATE TABLE IF NOT EXISTS users ("
             " id INTEGER PRIMARY KEY,"
             " name TEXT UNIQUE NOT NULL,"
             " pwhash TEXT NOT NULL,"
             " nickname TEXT NOT NULL,"
             " vip_kind TEXT NOT NULL DEFAULT '0',"
             " vip_number INTEGER NOT NULL DEFAULT 0,"
             " notice TEXT NOT NULL DEFAULT '')");
    execute ("CREATE TABLE IF NOT EXISTS sessions ("
             " token_hash TEXT PRIMARY KEY,"
             " user_id INTEGER NOT NULL REFERENCES users(id),"
             " expires INTEGER NOT NULL)");
}

AccountDatabase::~AccountDatabase()
{
    sqlite3_close (db);
}

// Takes no lock: only the constructor calls it, before other threads can have the object.
void AccountDatabase::execute (const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec (db, sql, nullptr, nullptr, &error) != SQLITE_OK)
    {
        // Copied first, because the message belongs to SQLite and is freed before the throw.
        const std::string reason = error != nullptr ? error : "unknown";
        sqlite3_free (error);
        throw std::runtime_error ("SQL error: " + reason);
    }
}

bool AccountDatabase::isEmpty()
{
    std::lock_guard<std::mutex> l (lock);
    Statement s (db, "SELECT COUNT(*) FROM users");
    // COUNT gives a row even for an empty table, so a failed step returns false rather than
    // "empty".
    return s.step() && s.integer (0) == 0;
}

bool AccountDatabase::createAccount (const std::string& name, const std::string& password, const std::string& nickname)
{
    std::optional<std::string> hash;
    {
        // The inner scope releases hashing before lock is taken, so the two are not held together.
        std::lock_guard<std::mutex> h (hashing);
        hash = hashPassword (password);
    }
    if (! hash)
        return false;

    std::lock_guard<std::mutex> l (lock);
    Statement s (db, "INSERT OR IGNORE INTO users (name, pwhash, nickname) VALUES (?, ?, ?)");
    s.bind (1, name).bind (2, *hash).bind (3, nickname);
    // A taken name is ignored without an error, so the change count tells the cases apart: 1
    // added, 0 taken. It belongs to the connection and must be read under the same lock.
    return s.run() && sqlite3_changes (db) == 1;
}

bool AccountDatabase::setPassword (const std::string& name, const std::string& password)
{
    std::optional<std::string> hash;
    {
        std::lock_guard<std::mutex> h (hashing);
        hash = hashPassword (password);
    }
    if (! hash)
        return false;

    std::lock_guard<std::mutex> l (lock);
    Statement s (db, "UPDATE users SET pwhash = ? WHERE name = ?");
    s.bind (1, *hash).bind (2, name);
    // An unknown name updates no row, so the count is 0 and the result false.
    return s.run() && sqlite3_changes (db) == 1;
}

std::optional<AccountDatabase::Account> AccountDatabase::checkPassword (const std::string& name, const std::string& password)
{
    std::string hash;
    std::optional<Account> account;
    {
        // Copies the row out and unlocks before the slow check below.
        std::lock_guard<std::mutex> l (lock);
        Statement s (db, "SELECT id, name, nickname, vip_kind, vip_number, notice, pwhash FROM users WHERE name = ?");
        s.bind (1, name);
        if (s.step())
        {
            account = readAccount (s);
            // Column 6 is the password hash, after the six that readAccount takes.
            hash = s.text (6);
        }
    }

    std::lock_guard<std::mutex> h (hashing);
    if (! account)
    {
        // The same work as for a real account, so the answer's time does not tell which names exist.
        static const auto decoy = hashPassword ("decoy password").value_or ("");
        [[maybe_unused]] const int ignored = crypto_pwhash_str_verify (decoy.c_str(), password.data(), password.size());
        return std::nullopt;
    }

    if (crypto_pwhash_str_verify (hash.c_str(), password.data(), password.size()) != 0)
        return std::nullopt;
    return account;
}

// Expects SQL with a single placeholder, for the key, and returns the first row or none.
std::optional<AccountDatabase::Account> AccountDatabase::queryAccount (const char* sql, const std::string& key)
{
    std::lock_guard<std::mutex> l (lock);
    Statement s (db, sql);
    s.bind (1, key);
    if (s.step())
        return readAccount (s);
    return std::nullopt;
}

std::optional<AccountDatabase::Account> AccountDatabase::findAccount (const std::string& name)
{
    return queryAccount ("SELECT id, name, nickname, vip_kind, vip_number, notice FROM users WHERE name = ?", name);
}

std::string AccountDatabase::createSession (std::int64_t accountId, std::int64_t lifetimeSeconds)
{
    std::array<unsigned char, 32> random {};
    randombytes_buf (random.data(), random.size());
    // 32 bytes become 64 hex digits. Only the hash is stored, so the returned token cannot be read
    // back from the file later.
    const auto token = ServiceKeys::toHex (random.data(), random.size());

    std::lock_guard<std::mutex> l (lock);
    // Each new session clears out the expired ones. With 3600 seconds from time 1000, a session
    // expires at 4600, still counts at 4600 and can be deleted from 4601, in step with the >= in
    // sessionAccount.
    Statement (db, "DELETE FROM sessions WHERE expires < ?").bind (1, now()).run();
    Statement s (db, "INSERT INTO sessions (token_hash, user_id, expires) VALUES (?, ?, ?)");
    s.bind (1, tokenHash (token)).bind (2, accountId).bind (3, now() + lifetimeSeconds);
    // Throws rather than hand out a token that would not be found again.
    if (! s.run())
        throw std::runtime_error ("cannot store a session");
    return token;
}

std::optional<AccountDatabase::Account> AccountDatabase::sessionAccount (const std::string& token)
{
    // createSession makes tokens of 64 characters, so other lengths are turned away without
    // hashing or a query.
    if (token.size() != 64)
        return std::nullopt;

    std::lock_guard<std::mutex> l (lock);
    // Expiry is tested here, so a stale row still in the table does not count. The join gives none
    // when the user's row is gone.
    Statement s (db, "SELECT u.id, u.name, u.nickname, u.vip_kind, u.vip_number, u.notice FROM sessions s"
                     " JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND s.expires >= ?");
    s.bind (1, tokenHash (token)).bind (2, now());
    if (s.step())
        return readAccount (s);
    return std::nullopt;
}

// A token that matches no session deletes nothing.
void AccountDatabase::endSession (const std::string& token)
{
    std::lock_guard<std::mutex> l (lock);
    Statement (db, "DELETE FROM sessions WHERE token_hash = ?").bind (1, tokenHash (token)).run();
}

// Replaces kind, number and notice together, so an undelivered notice is overwritten. An unknown
// id changes nothing and is not reported.
void AccountDatabase::setVip (std::int64_t accountId, const std::string& kind, int number, const std::string& notice)
{
    std::lock_guard<std::mutex> l (lock);
    Statement s (db, "UPDATE users SET vip_kind = ?, vip_number = ?, notice = ? WHERE id = ?");
    s.bind (1, kind).bind (2, (std::int64_t) number).bind (3, notice).bind (4, accountId).run();
}

void AccountDatabase::clearNotice (std::int64_t accountId)
{
    std::lock_guard<std::mutex> l (lock);
    Statement (db, "UPDATE users SET notice = '' WHERE id = ?").bind (1, accountId).run();
}
