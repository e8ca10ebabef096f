#pragma once

#include "AccountDatabase.h"
#include "ServiceStore.h"

#include <optional>
#include <string>

/** The service's HTML pages (Simplified Chinese). Every text that comes from
    a request or the database goes through escapeHtml. */
namespace Pages
{
    std::string escapeHtml (const std::string& text);

    std::string news (const std::optional<AccountDatabase::Account>& account);
    /** An article by number (1-based); none for an unknown one. */
    std::optional<std::string> article (int number);
    std::string soundStore (const ServiceStore& store, const std::optional<AccountDatabase::Account>& account);
    std::string effectStore (const ServiceStore& store, const std::optional<AccountDatabase::Account>& account);
    /** The sign-in page; next is a local path to open after signing in (already checked). */
    std::string login (const std::string& next);
    std::string topUp (const std::string& requestedId, const std::optional<AccountDatabase::Account>& account);
    std::string notFound();
}
