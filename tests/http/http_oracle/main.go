// The reference client of the transport's differential test: fetches each URL given as an
// argument the way a client built on the standard library does (its default transport, gzip asked
// for and undone, redirects followed, no proxy), reads the whole body, and prints one line per URL:
//
//	transport <error>                     no usable answer
//	answer <status> <fields> <body> <read error>
//
// each text in hexadecimal ("-" when empty): fields are the answer's header fields as the client
// keeps them, "Name: v1, v2" sorted by name and joined by "; "; the body as read, unless reading it
// failed; the error of reading it.
package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"io"
	"net/http"
	"os"
	"sort"
	"strings"
)

func hexText(s string) string {
	if s == "" {
		return "-"
	}
	return hex.EncodeToString([]byte(s))
}

func fields(h http.Header) string {
	names := make([]string, 0, len(h))
	for name := range h {
		names = append(names, name)
	}
	sort.Strings(names)
	entries := make([]string, 0, len(names))
	for _, name := range names {
		entries = append(entries, name+": "+strings.Join(h[name], ", "))
	}
	return strings.Join(entries, "; ")
}

func main() {
	client := &http.Client{Transport: &http.Transport{Proxy: nil, DisableKeepAlives: true}}
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for _, url := range os.Args[1:] {
		request, err := http.NewRequest("GET", url, nil)
		if err != nil {
			fmt.Fprintln(os.Stderr, "http-oracle:", err)
			os.Exit(2)
		}
		request.Header.Set("Accept", "application/json")
		request.Header.Set("Authorization", "bearer oracle")
		response, err := client.Do(request)
		if err != nil {
			fmt.Fprintln(out, "transport", hexText(err.Error()))
			continue
		}
		body, err := io.ReadAll(response.Body)
		response.Body.Close()
		readError := ""
		if err != nil {
			readError = err.Error()
			body = nil // what came before the failure is not compared
		}
		fmt.Fprintln(out, "answer", response.StatusCode, hexText(fields(response.Header)), hexText(string(body)),
			hexText(readError))
	}
}
