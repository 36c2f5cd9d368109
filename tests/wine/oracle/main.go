// Command oracle sends one GET with Go's own HTTP client, as the service's other clients do, and
// prints what it gets: the error text, or the status. Built for Windows and run under wine beside the
// Windows plug-in, it is the reference for the plug-in's texts of transport failures there.
package main

import (
	"fmt"
	"net/http"
	"os"
)

func main() {
	if len(os.Args) != 2 {
		fmt.Fprintln(os.Stderr, "usage: oracle URL")
		os.Exit(2)
	}
	// No proxy, as the plug-in: straight to the service.
	client := &http.Client{Transport: &http.Transport{Proxy: nil}}
	resp, err := client.Get(os.Args[1])
	if err != nil {
		fmt.Println(err)
		return
	}
	resp.Body.Close()
	fmt.Println(resp.Status)
}
