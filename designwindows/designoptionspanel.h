#pragma once
// The design options as both Tools windows show them: the parts one can buy,
// the op-amp and the tolerances, each value read through the engine's reader
// with the user's separator. A field that holds no good value is marked and
// says why; the window shows the first such problem in its status line.

#include "design/search.h"
#include "designwindows/designoptions.h"

#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QFormLayout;
class QLineEdit;

namespace quillane {

class FieldReader;

// What the design options mean to the engine: the search over the parts (its
// count left as it is), the op-amp, and its name in texts. The engine's
// messages write their figures with `separator`, as the fields read them.
design::SearchOptions searchOptions(const DesignOptions &options, char separator);
std::optional<design::OpAmp> opAmpOf(const DesignOptions &options);
QString opAmpName(const DesignOptions &options, char separator);
// The parts one may buy in words, for captions: "E24 resistors 1k to 1M, E6
// capacitors 100p to 1u, TL072".
QString partsChoiceText(const DesignOptions &options, char separator);
// The op-amp's noise and swing (a built-in's figures, or those given with its
// GBW, or none for the ideal one), the temperature and the signal, over the
// band `from` to `to` (0 and 0: each design's own f0 / 10 to 10 f0).
design::NoiseOptions noiseOptions(const DesignOptions &options, double from = 0, double to = 0);
// For the status line: a ranking by noise saw only the best designs by
// error (design::kQuietRankedMost of them), of one design or of this many
// bands of a bank.
QString cappedRankingText(qsizetype bands = 0);

class DesignOptionsPanel : public QWidget {
    Q_OBJECT
  public:
    explicit DesignOptionsPanel(char separator, QWidget *parent = nullptr);

    // Fills every field; not an edit.
    void setOptions(const DesignOptions &options);
    // The options as far as they read; `fields` marks every field with a
    // problem and keeps the first.
    DesignOptions read(FieldReader &fields);
    // Whether the ranking by noise applies (not to a bank of a class); when
    // it does not, the designs go by their error. `errorLimit`: whether the
    // error limit is what it keeps within (a cascade keeps within its
    // deviation from the prototype instead).
    void setRankUsable(bool usable, bool errorLimit = true);
    bool ranksByNoise() const;
    // Shows the deviation limit, the field a cascade's ranking by noise
    // takes where the error limit is not what it keeps within.
    void offerDeviationLimit();

  signals:
    // The user changed a value or a choice.
    void edited();

  private:
    void updateEnabled();
    void changed();

    char m_separator;
    bool m_showing = false;
    QComboBox *m_resistorSeries = nullptr;
    QLineEdit *m_rMin = nullptr, *m_rMax = nullptr;
    QComboBox *m_capacitorSeries = nullptr;
    QLineEdit *m_cMin = nullptr, *m_cMax = nullptr, *m_cFixed = nullptr;
    QComboBox *m_opamp = nullptr;
    QLineEdit *m_gbw = nullptr, *m_a0 = nullptr;
    QLineEdit *m_en = nullptr, *m_in = nullptr, *m_fc = nullptr, *m_swing = nullptr;
    QLineEdit *m_rTolerance = nullptr, *m_cTolerance = nullptr;
    QLineEdit *m_temperature = nullptr, *m_signal = nullptr;
    QComboBox *m_rank = nullptr;
    QLineEdit *m_maxError = nullptr, *m_maxDeviation = nullptr;
    QFormLayout *m_noiseForm = nullptr;
    bool m_errorLimitUsable = true, m_deviationOffered = false;
};

} // namespace quillane
