// What the page finds on its window: the desktop engine's channel to the program, the hand-offs
// that arrived before the editor was ready (pagina.html's erFileEsterno), and the editor's hooks
// for the host and the tests (main.js).
interface Window {
    chrome?: { webview?: { postMessage(messaggio: string): void } };
    erInAttesa?: unknown[];
    Schemora?: Record<string, Function>;
}

// The File System Access API, where the browser has it (Chromium and the desktop engine).
interface Window {
    showOpenFilePicker?(opzioni?: object): Promise<FileSystemFileHandle[]>;
}
interface DataTransferItem {
    getAsFileSystemHandle?(): Promise<FileSystemHandle | null>;
}
