#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "App/RequestCancel.h"
#include "Web/LogoutThread.h"

#include <mutex>

/** The user's picture at the top of the navigation strip and the account menu.

    After a sign-in (message 31) its worker thread asks the service for the
    user's information and picture; the menu then offers the user information,
    the VIP top-up and signing out, and a badge shows the VIP state. Signing out
    clears the state and ends the service session (LogoutThread).

    The worker writes the account fields under a lock; the picture reaches the
    button only through command 1, on the message thread. */
class Portrait : public juce::Component,
                 public juce::Button::Listener,
                 private juce::Thread
{
public:
    enum MenuItem { menuLogin = 3, menuRecharge = 4, menuLogout = 5, menuUserInfo = 11 };

    explicit Portrait (juce::MessageListener* mainComponentListener);
    ~Portrait() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void handleCommandMessage (int commandId) override;

    /** A request of the program was refused for want of a session: signed out
        here too, and said so, when signed in. Message thread. */
    void sessionEnded();

    /** Message 31: the signed-in account; fetches its information. */
    void startUserInfo (const juce::String& accountId);

    /** The account menu as it is offered now. */
    juce::PopupMenu buildMenu();

    /** Acts on a chosen menu item (0: dismissed). Runs dialogs modally. */
    void menuItemChosen (int item);

    /** What the badge says, empty without VIP. */
    juce::String badgeText() const;

    juce::String getAccountId() const;
    juce::String getNickname() const;
    bool isSignedIn() const;
    bool isVip() const;
    bool isShowingDefaultPicture() const noexcept { return showingDefault; }
    bool isFetching() const { return isThreadRunning(); }
    LogoutThread& getLogoutThread() noexcept { return logoutThread; }

    static constexpr int commandShowPicture = 1;
    static constexpr int commandRepaint = 2;
    static constexpr int commandSessionEnded = 3;   // the service knows no session: signed out here too

    /** Time-out of the account requests (connect, and no progress for this long). */
    static constexpr int requestTimeoutMs = 10000;
    /** How long stopping the worker waits once its request was cancelled. */
    static constexpr int workerStopMs = 3000;

private:
    void run() override;
    void showPicture (const juce::Image&, bool rescale);
    void signOutLocally();
    bool connectCancellably (juce::WebInputStream&);   // worker thread
    void stopWorker();

    juce::MessageListener* mainComponentListener;
    juce::LookAndFeel_V4 menuLook { juce::LookAndFeel_V4::getLightColourScheme() };
    juce::ImageButton picture;
    LogoutThread logoutThread;
    juce::Image defaultPicture, downloadedPicture;
    bool showingDefault = true;
    juce::Component::SafePointer<juce::DialogWindow> loginDialog;   // while the sign-in dialog runs
    RequestCancel cancelRequest;                                    // the worker's request in progress

    mutable std::mutex stateLock;   // the fields below: worker writes, message thread reads
    juce::String accountId, nickname;
    bool vip = false, vipVariant = false, vipSecondKind = false;
    int vipNumber = 0;
    bool signedIn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Portrait)
};
