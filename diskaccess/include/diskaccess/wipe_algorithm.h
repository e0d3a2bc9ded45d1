#pragma once
// Wipe algorithms: a named, described list of passes, each writing a pattern
// (fixed bytes, random bytes or the complement of another pattern) or
// verifying what the write pass before it wrote, repeated a number of times.
// All texts here are 8-bit; converting them with the algorithm's code page is
// the caller's business.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class WRandom;
class o_file;
class si_file;

struct WPattern {
    enum Kind : std::int32_t { kind_bytes = 0, kind_random = 1, kind_complement = 2 };

    std::string name;
    WPattern* reference = nullptr;  // complement: the pattern inverted
    WRandom* random = nullptr;      // random: where the bytes come from
    std::uint32_t size = 0;
    std::int32_t kind = kind_bytes;

    void Init(std::string_view name, std::uint32_t size, WRandom* random);
    void SetData(const std::uint8_t* bytes, std::uint32_t length);
    // The pattern's `size` bytes, built on first use and kept. A complement
    // is rebuilt whenever its reference has built new bytes since.
    const std::uint8_t* GetData();
    bool HasData() const { return has_data_; }
    // Random patterns only: the next GetData draws new values.
    void ReleaseRandomData();
    void Save(o_file& file) const;

private:
    std::vector<std::uint8_t> data_;
    bool has_data_ = false;
    std::uint64_t generation_ = 0;      // raised whenever data_ is rebuilt
    std::uint64_t built_from_ = 0;      // complement: reference's generation used
};

struct WPass {
    enum Kind : std::int32_t { definition = 0, write = 1, verify = 2 };
    static constexpr std::int32_t max_repeat = 255;

    std::int32_t repeat_count = 0;
    WPattern* pattern = nullptr;  // not owned; none for a verify pass
    std::int32_t number = 0;
    std::int32_t kind = write;

    void Init(std::int32_t number, std::int32_t kind);
    void SetKind(std::int32_t kind);
    void SetPattern(WPattern* pattern, std::int32_t repeat_count);
    WPattern* GetPattern() const { return kind == verify ? nullptr : pattern; }
    void Save(o_file& file) const;
};

class WAlgorithm {
public:
    static constexpr std::uint32_t max_random_size = 1000;

    WAlgorithm(std::uint32_t index, std::string_view name, WRandom* random);
    virtual ~WAlgorithm();
    WAlgorithm(const WAlgorithm&) = delete;
    WAlgorithm& operator=(const WAlgorithm&) = delete;

    // Pattern makers; the result is not added to any list.
    virtual std::unique_ptr<WPattern> new_pattern(std::string_view name, std::uint32_t size,
                                                  WRandom* random);
    virtual std::unique_ptr<WPattern> byte_pattern(std::int32_t value, std::string_view name);
    // "!name" or "!previous" makes a complement (none when the reference is
    // not found); anything else is a ":"-separated list of byte values.
    virtual std::unique_ptr<WPattern> text_pattern(std::string_view text, std::string_view name,
                                                   const WPass* previous);
    virtual std::unique_ptr<WPattern> random_pattern(std::int32_t size, std::string_view name);
    virtual std::uint32_t next_random();
    virtual bool IsValid() const;

    // Sum of the repeat counts of the write and verify passes (counts
    // below 1 add nothing).
    std::uint32_t PassCount() const;
    std::uint32_t StepCount() const { return static_cast<std::uint32_t>(passes_.size()); }
    WPass* FindPass(std::int32_t number) const;
    WPattern* FindPattern(std::string_view text) const;
    void AppendPass(std::unique_ptr<WPass> pass);
    WPattern* AppendPattern(std::unique_ptr<WPattern> pattern);
    // Removes the passes from `position` to the end and hands them back.
    std::vector<std::unique_ptr<WPass>> ErasePass(std::size_t position);

    void SetName(std::string_view text) { name_ = text; }
    void SetDescription(std::string_view text) { description_ = text; }
    void SetCodePage(std::string_view text) { code_page_ = text; has_code_page_ = true; }

    // One line of the algorithm's section: a description line (";" first)
    // or a key = values line. `following` is the line's character after
    // `line` (its last one, normally the CR), which decides the space that
    // ends a description line.
    bool ParseLine(std::string_view line, char following = '\0');
    void AppendDescription(std::string_view text, char following);
    void Save(o_file& file) const;

    std::uint32_t Index() const { return index_; }
    const std::string& Name() const { return name_; }
    const std::string& Description() const { return description_; }
    const std::string& CodePage() const { return code_page_; }
    bool HasCodePage() const { return has_code_page_; }
    WRandom* Random() const { return random_; }
    const std::vector<std::unique_ptr<WPass>>& Passes() const { return passes_; }
    const std::vector<std::unique_ptr<WPattern>>& Patterns() const { return patterns_; }

private:
    std::uint32_t index_;
    std::string name_;
    std::string description_;
    std::string code_page_;
    bool has_code_page_ = false;
    WRandom* random_;
    std::vector<std::unique_ptr<WPass>> passes_;
    std::vector<std::unique_ptr<WPattern>> patterns_;
    std::int32_t pass_counter_ = 0;
};

class WContainer {
public:
    // Code-page names keep at most this many bytes.
    static constexpr std::size_t max_code_page = 254;

    WContainer();
    virtual ~WContainer();
    WContainer(const WContainer&) = delete;
    WContainer& operator=(const WContainer&) = delete;

    // Parses the text of an algorithm file; without a random source the
    // container makes its own. False when a line could not be read: the
    // algorithm whose section holds it is not kept (it may have lost a
    // step), nor is the rest of that section; reading goes on at the next
    // section header. FailedLine names the first such line.
    [[nodiscard]] virtual bool Parse(std::string_view text, WRandom* random);
    // The 1-based number of the first line the last Parse could not read;
    // 0 when it read every line.
    std::size_t FailedLine() const { return failed_line_; }
    // Reads the whole file and parses it; true when it parsed and holds at
    // least one algorithm.
    [[nodiscard]] virtual bool Load(si_file& file, WRandom* random);
    // Writes the algorithm file; write failures stay in the file's error.
    [[nodiscard]] virtual bool Save(o_file& file) const;
    virtual void Clear();
    virtual bool AddAlgorithm(std::int32_t index, std::string_view name);

    void AppendAlgorithm(std::unique_ptr<WAlgorithm> algorithm);
    WAlgorithm* FindAlgorithm(std::uint32_t index) const;
    // Unlinks the algorithm and hands it back to the caller.
    std::unique_ptr<WAlgorithm> RemoveAlgorithm(WAlgorithm* algorithm);
    bool ParseLine(std::string_view line);

    const std::vector<std::unique_ptr<WAlgorithm>>& Algorithms() const { return algorithms_; }
    const std::string& CodePage() const { return code_page_; }
    void SetCodePage(std::string_view name);
    WRandom* Random() const { return random_; }

private:
    std::int32_t index_counter_ = 0;
    std::vector<std::unique_ptr<WAlgorithm>> algorithms_;
    WRandom* random_ = nullptr;
    std::unique_ptr<WRandom> owned_random_;
    std::string code_page_;
    bool in_common_ = false;
    std::size_t failed_line_ = 0;
};
