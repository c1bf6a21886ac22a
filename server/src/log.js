// One line per event on stderr, with the time; LOBBY_LOG=quiet keeps only warnings and errors.
const quiet = process.env.LOBBY_LOG === 'quiet';
const line = (level, text) => process.stderr.write(`${new Date().toISOString()} ${level} ${text}\n`);
export const log = {
    info: (text) => { if (!quiet) line('info', text); },
    /// What an operator always wants to see, such as where the process listens.
    notice: (text) => line('info', text),
    warn: (text) => line('warn', text),
    error: (text) => line('error', text),
};
