#pragma once
// What the main window needs of protected mode: the run's cipher and the
// driver's secure switch. The driver owns both; this is the window's view of
// them, so that the password commands do not depend on how the driver keeps
// them (and tests can give a cipher of their own).

class TCrypt;

class TSecureControl {
public:
    virtual ~TSecureControl() = default;
    virtual TCrypt& Crypt() = 0;
    virtual bool Secure() const = 0;
    virtual void SetSecure(bool on) = 0;
};
