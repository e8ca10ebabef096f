#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

/** Accounts and sign-in sessions in an SQLite file ("accounts.db" in the data
    folder). Passwords are kept only as libsodium password hashes; session
    tokens only as their BLAKE2b hashes, so the file holds no secret a reader
    could reuse. Safe to call from the server's request threads. */
class AccountDatabase
{
public:
    struct Account
    {
        std::int64_t id = 0;
        std::string name, nickname;
        std::string vipKind = "0";       // "0" none, "1" VIP, "2" annual VIP (with level), "3" SVIP
        int vipNumber = 0;               // VIP level
        std::string notice;              // shown once with the next user-information reply
    };

    /** Opens (creating) the database file; throws std::runtime_error on failure. */
    explicit AccountDatabase (const std::string& path);
    ~AccountDatabase();

    AccountDatabase (const AccountDatabase&) = delete;
    AccountDatabase& operator= (const AccountDatabase&) = delete;

    bool isEmpty();

    /** Adds an account; false when the name is taken or the hash fails. */
    bool createAccount (const std::string& name, const std::string& password, const std::string& nickname);

    /** Sets a new password; false for an unknown name. */
    bool setPassword (const std::string& name, const std::string& password);

    /** The account when the password is right, else none. */
    std::optional<Account> checkPassword (const std::string& name, const std::string& password);

    std::optional<Account> findAccount (const std::string& name);

    /** Starts a session and returns its token (64 hex digits). */
    std::string createSession (std::int64_t accountId, std::int64_t lifetimeSeconds);

    /** The account of a live session token, or none. */
    std::optional<Account> sessionAccount (const std::string& token);

    void endSession (const std::string& token);

    void setVip (std::int64_t accountId, const std::string& kind, int number, const std::string& notice);

    /** Clears the account's notice after it was delivered. */
    void clearNotice (std::int64_t accountId);

private:
    std::optional<Account> queryAccount (const char* sql, const std::string& key);
    void execute (const char* sql);

    sqlite3* db = nullptr;
    std::mutex lock;          // one connection, one statement at a time
    std::mutex hashing;       // password hashing needs 64 MiB each: one at a time
};
