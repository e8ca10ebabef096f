#include "Web/UI/Portrait.h"
#include "App/Translation.h"
#include "App/NoticeTexts.h"
#include "App/ProgramFolder.h"
#include "App/ServiceConfig.h"
#include "App/SoundCache.h"
#include "App/UI/AppAlerts.h"
#include "Web/BrowserHost.h"
#include "Web/UserInfoReply.h"
#include "Web/UI/MyLoginDlg.h"
#include "Web/UI/MyRechargeDlg.h"
#include "Web/UI/UserInfoDlg.h"

namespace
{
    /** Forgets the worker's stream before the stream itself goes (declared after it). */
    struct Detach
    {
        RequestCancel& cancel;
        ~Detach() { cancel.attach (nullptr); }
    };

    // The badge's labels: yearly VIP shows its number of years.
    const char* const plainVipLabel = "VIP";
    const char* const variantVipLabel = "VIP";
    const char* const secondKindLabel = "SVIP";

    // Accepts http and https in any letter case; an empty or relative picture address fails here,
    // and run() then ends without a download.
    bool isWebAddress (const juce::String& address)
    {
        return address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://");
    }
}

Portrait::Portrait (juce::MessageListener* listener)
    : juce::Thread ("user information"), mainComponentListener (listener)
{
    defaultPicture = juce::ImageCache::getFromFile (juce::File (getProgramFolder() + "/images/portrait.png"));
    showPicture (defaultPicture, false);
    picture.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    picture.addListener (this);
    addAndMakeVisible (picture);

    logoutThread.onDone = [safe = juce::Component::SafePointer<Portrait> (this)] (bool serviceReached)
    {
        if (safe != nullptr && ! serviceReached)
            AppAlerts::showInfoAsync (tr8 (NoticeTexts::signOutOffline));
    };
}

Portrait::~Portrait()
{
    stopWorker();
    picture.removeListener (this);
}

// One image serves all three button states, told apart by opacity: 1.0 normal, 0.8 under the
// mouse, 0.6 pressed. `rescale` fits a picture of another size to the button, keeping its
// proportions.
void Portrait::showPicture (const juce::Image& image, bool rescale)
{
    picture.setImages (false, rescale, true,
                       image, 1.0f, {}, image, 0.8f, {}, image, 0.6f, {});
    // Image's == compares the shared pixel data, not the pixels, so a download that looks the same
    // still counts as not the default.
    showingDefault = image == defaultPicture;
}

void Portrait::resized()
{
    picture.setBounds (0, 0, 40, 40);
}

void Portrait::paint (juce::Graphics& g)
{
    const auto text = badgeText();
    if (text.isEmpty())
        return;

    // The badge covers y 42 to 57, just below the 40-pixel picture, and its text y 45 to 55.
    const juce::Rectangle<float> badge (0.0f, 42.0f, (float) getWidth(), 15.0f);
    g.setColour (juce::Colour (0xffffd700));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (juce::Colour (0xffdaa520));
    g.drawRoundedRectangle (badge, 3.0f, 1.0f);
    g.setColour (juce::Colours::black);
    g.setFont (10.0f);
    g.drawText (text, juce::Rectangle<int> (0, 45, getWidth(), 10), juce::Justification::centred, true);
}

juce::String Portrait::badgeText() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    if (! vip)
        return {};
    // The yearly kind appends its number: a vipNumber of 3 gives "VIP3".
    if (vipVariant)
        return juce::String (variantVipLabel) + juce::String (vipNumber);
    if (vipSecondKind)
        return secondKindLabel;
    return plainVipLabel;
}

juce::String Portrait::getAccountId() const { const std::lock_guard<std::mutex> g (stateLock); return accountId; }
juce::String Portrait::getNickname() const  { const std::lock_guard<std::mutex> g (stateLock); return nickname; }
bool Portrait::isSignedIn() const           { const std::lock_guard<std::mutex> g (stateLock); return signedIn; }
bool Portrait::isVip() const                { const std::lock_guard<std::mutex> g (stateLock); return vip; }

void Portrait::startUserInfo (const juce::String& id)
{
    // A sign-in has happened: the sign-in dialog has done its work.
    if (loginDialog != nullptr)
        loginDialog->exitModalState (1);

    stopWorker();
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        accountId = id;
    }
    startThread();
}

juce::PopupMenu Portrait::buildMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);

    const std::lock_guard<std::mutex> guard (stateLock);
    if (signedIn)
    {
        menu.addItem (menuUserInfo, tr8 ("用户信息"));
        if (! (vip && ! vipSecondKind))
            menu.addItem (menuRecharge, tr8 ("充值VIP"));
        menu.addItem (menuLogout, tr8 ("退出"));
    }
    else
    {
        menu.addItem (menuLogin, tr8 ("登录"));
    }
    return menu;
}

void Portrait::buttonClicked (juce::Button*)
{
    const auto area = picture.getScreenBounds();
    // The menu opens at a point 30 pixels below the picture's top edge, and showMenu() blocks
    // until a choice is made; 0 means dismissed and falls to the default case.
    const int chosen = buildMenu().showMenu (juce::PopupMenu::Options()
                                                 .withTargetScreenArea ({ area.getX(), area.getY() + 30, 1, 1 }));
    menuItemChosen (chosen);
}

void Portrait::menuItemChosen (int item)
{
    auto* mainWindow = getTopLevelComponent();

    switch (item)
    {
        case menuLogin:
        {
            MyLoginDlg dialog;
            loginDialog = &dialog;
            dialog.centreAroundComponent (mainWindow, 330, 440);
            dialog.runModalLoop();
            loginDialog = nullptr;
            break;
        }

        case menuRecharge:
        {
            {
                MyRechargeDlg dialog (getAccountId());
                dialog.centreAroundComponent (mainWindow, 400, 400);
                dialog.runModalLoop();
            }
            // The top-up may have changed the VIP state.
            stopWorker();
            startThread();
            break;
        }

        case menuLogout:
        {
            signOutLocally();
            // Signing out here also ends the session on the service.
            logoutThread.stop();
            logoutThread.startThread();
            break;
        }

        case menuUserInfo:
        {
            UserInfoDlg dialog (getNickname(), getAccountId());
            dialog.centreAroundComponent (mainWindow, 350, 130);
            dialog.runModalLoop();
            break;
        }

        default:
            break;
    }
}

bool Portrait::connectCancellably (juce::WebInputStream& stream)
{
    return cancelRequest.attach (&stream) && stream.connect (nullptr) && ! threadShouldExit();
}

void Portrait::stopWorker()
{
    // The request it may be waiting on is cancelled: nobody waits for the network.
    signalThreadShouldExit();
    cancelRequest.cancel();
    stopThread (workerStopMs);
    cancelRequest.reset();
}

void Portrait::sessionEnded()
{
    if (isSignedIn())
        handleCommandMessage (commandSessionEnded);
}

void Portrait::signOutLocally()
{
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        accountId.clear();
        vip = vipVariant = vipSecondKind = false;
        signedIn = false;
    }
    // Not signed in again at the next start.
    SoundCache::forget();
    showPicture (defaultPicture, false);
    repaint();
}

void Portrait::handleCommandMessage (int commandId)
{
    if (commandId == commandSessionEnded)
    {
        signOutLocally();
        if (auto* host = BrowserHost::getInstance())
            host->forgetSessionCookie();
        AppAlerts::showInfoAsync (tr8 (NoticeTexts::sessionEnded));
        return;
    }

    if (commandId == commandShowPicture)
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        if (signedIn && downloadedPicture.isValid())
            showPicture (downloadedPicture, true);
    }
    repaint();
}

void Portrait::run()
{
    const auto id = getAccountId();

    // The service tells from its session whether we are signed in.
    const auto [cookieName, cookieValue] = sessionCookieForRequests();
    juce::WebInputStream request (juce::URL (accountAddress() + UserInfoReply::path).withParameter ("id", id), true);
    request.withExtraHeaders (cookieName.isEmpty() ? juce::String() : "Cookie:" + cookieName + "=" + cookieValue)
           .withConnectionTimeout (requestTimeoutMs)
           .withNumRedirectsToFollow (5);
    const Detach detachRequest { cancelRequest };
    const auto connected = connectCancellably (request);
    const int status = connected ? request.getStatusCode() : 0;
    auto* stream = connected ? &request : nullptr;
    if (stream != nullptr && status == 401 && ! threadShouldExit())
    {
        // No live session (expired, ended elsewhere, never made): signed out here too.
        {
            const std::lock_guard<std::mutex> guard (stateLock);
            if (accountId != id)
                return;
        }
        postCommandMessage (commandSessionEnded);
        return;
    }
    if (stream == nullptr || status != 200 || threadShouldExit())
        return;

    const auto reply = UserInfoReply::parse (stream->readEntireStreamAsString());
    if (! reply.parsed)
        return;

    if (reply.hasNotice)
    {
        const auto message = reply.message;
        juce::MessageManager::callAsync ([message] {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, {}, message);
        });
    }

    {
        const std::lock_guard<std::mutex> guard (stateLock);
        if (accountId != id)
            return;   // signed out (or in again) meanwhile

        if (reply.code != 0)
        {
            signedIn = false;
            accountId.clear();
        }
        else
        {
            signedIn = true;
            nickname = reply.nickname;
            vipNumber = reply.vipNumber;
            vip = reply.vip;
            vipVariant = reply.vipVariant;
            vipSecondKind = reply.vipSecondKind;
        }
    }
    postCommandMessage (commandRepaint);

    if (reply.code != 0 || ! isWebAddress (reply.pictureAddress) || threadShouldExit())
        return;

    juce::WebInputStream pictureStream (juce::URL (reply.pictureAddress), false);
    pictureStream.withConnectionTimeout (requestTimeoutMs).withNumRedirectsToFollow (5);
    const Detach detachPicture { cancelRequest };
    if (! connectCancellably (pictureStream) || pictureStream.getStatusCode() != 200)
        return;

    juce::MemoryBlock data;
    pictureStream.readIntoMemoryBlock (data);
    if (threadShouldExit())
        return;
    const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    if (! image.isValid())
        return;

    {
        const std::lock_guard<std::mutex> guard (stateLock);
        downloadedPicture = image;
    }
    postCommandMessage (commandShowPicture);
}
